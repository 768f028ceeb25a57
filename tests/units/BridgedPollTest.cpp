#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "link/Mcp2221Protocol.h"
#include "sim/SimBridgedUnit.h"
#include "support/SimBench.h"
#include "units/DeviceHID.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Values the unit's number formats carry exactly, so the poll's results can be compared exactly.
SimPowerSupply::Readings ExactReadings() {
    SimPowerSupply::Readings r;
    r.acInputVoltage = 230.0;
    r.acInputCurrent = 2.25;
    r.railVoltage = {12.0, 5.0, 3.25, 5.0};
    r.railCurrent = {30.0, 4.0, 2.0, 0.5};  // 360 + 20 + 6.5 + 2.5 = 389 W
    r.efficiency = 92.0;
    r.temperature = 135.0;
    r.lvSideTemperature = 45.5;
    r.hvSideTemperature = 50.25;
    r.fanSpeed = 1500.0;
    return r;
}

class BridgedPoll : public ::testing::Test {
  protected:
    void SetUp() override {
        unit_.supply->SetReadings(ExactReadings());
        bench_.bus.Plug(unit_.bridge);
        ASSERT_TRUE(device_.hid.Open(mcp2221::kVendorId, mcp2221::kProductId));
    }

    // The command byte of every write transfer the poll made, in order.
    std::vector<std::uint8_t> WrittenCommands() const {
        std::vector<std::uint8_t> commands;
        for (const auto& transfer : unit_.bridge->Transfers()) {
            if (!transfer.read && !transfer.bytes.empty()) {
                commands.push_back(transfer.bytes[0]);
            }
        }
        return commands;
    }

    int FanCommandWrites(const Bytes& bytes) const {
        int count = 0;
        for (const auto& transfer : unit_.bridge->Transfers()) {
            count += !transfer.read && transfer.bytes == bytes;
        }
        return count;
    }

    SimBench bench_;
    SimBridgedUnit unit_;
    DeviceHID device_{bench_.bus, bench_.pacer};
};

TEST_F(BridgedPoll, ConstructionValues) {
    EXPECT_EQ(device_.outputPowerShown, 1250);
    EXPECT_EQ(device_.fanSpeed, 2000);
    EXPECT_EQ(device_.temperature, 65);
    for (const auto& target : device_.gaugeTarget) {
        EXPECT_EQ(target, 280.0f);
    }
    EXPECT_TRUE(device_.serialText.Get().isEmpty());
    EXPECT_TRUE(device_.modelName.Get().isEmpty());
    EXPECT_EQ(device_.ratedOutputPower, 0.0f);
    EXPECT_EQ(device_.fanDuty, 20);
    EXPECT_EQ(device_.fanRequest, DeviceHID::kFanSendAutomatic);
    EXPECT_EQ(device_.fanMode(), DeviceHID::kFanModeAutomatic);
}

TEST_F(BridgedPoll, GoodPollReadsEveryStepInOrderAndFillsTheRecord) {
    device_.Poll();

    EXPECT_EQ(WrittenCommands(), (Bytes{0x99, 0x9A, 0x9E, 0x90, 0x8E, 0x8F, 0x8D, 0xA2, 0xA7, 0x9B,
                                        0xA6, 0xFE, 0xFE, 0xFE, 0xFE, 0x3B}));
    EXPECT_EQ(device_.serialText.Get(), "ZR5PA-2405-00137");
    EXPECT_EQ(device_.firmwareVersionText.Get(), "QX-1.02-1.003");
    EXPECT_EQ(device_.modelName.Get(), "ZR5PA");
    EXPECT_EQ(device_.fanSpeed, 1500);
    EXPECT_EQ(device_.gaugeTarget[DeviceHID::kFanGauge], 210.0f);
    EXPECT_EQ(device_.temperature, 135);
    EXPECT_EQ(device_.gaugeTarget[DeviceHID::kTemperatureGauge], 280.0f);
    EXPECT_EQ(device_.lvSideTemperature, 45.5f);
    EXPECT_EQ(device_.hvSideTemperature, 50.25f);
    EXPECT_EQ(device_.ratedInputCurrent, 10.0f);
    EXPECT_EQ(device_.ratedOutputPower, 1200.0f);
    EXPECT_EQ(device_.ratedOutputCurrent, 100.0f);
    EXPECT_EQ(device_.acInputVoltage, 230.0f);
    EXPECT_EQ(device_.acInputCurrent, 2.25f);
    const float volts[] = {12.0f, 5.0f, 3.25f, 5.0f};
    const float amps[] = {30.0f, 4.0f, 2.0f, 0.5f};
    for (int rail = 0; rail < 4; ++rail) {
        EXPECT_EQ(device_.railVoltage[rail], volts[rail]);
        EXPECT_EQ(device_.railCurrent[rail], amps[rail]);
        EXPECT_EQ(device_.railPower[rail], volts[rail] * amps[rail]);
    }
    EXPECT_EQ(device_.outputPower, 389.0f);
    EXPECT_EQ(device_.outputPowerShown, 389);
    EXPECT_EQ(device_.gaugeTarget[DeviceHID::kPowerGauge], 389.0f * 280.0f / 1200.0f);
    EXPECT_NEAR(device_.acInputPower, 389.0 / 0.92, 0.5);
    EXPECT_EQ(device_.efficiency, 92.0f);
    EXPECT_EQ(device_.acFrequency, 50.0f);
    EXPECT_EQ(unit_.bridge->Resets(), 0);
    // The first poll hands the fan back to the unit and does not read it back.
    EXPECT_EQ(FanCommandWrites({0x3B, 0x00, 0x00}), 1);
    EXPECT_EQ(device_.fanRequest, DeviceHID::kFanNothingToSend);
}

TEST_F(BridgedPoll, GoodPollPausesForEveryFloor) {
    bench_.pacer.ClearPauses();
    device_.Poll();
    // 13 reads of 5 reports, 3 writes of 2, the bridge's own pauses and 5 ms after each
    // manufacturer request.
    constexpr int kReads = 13, kWrites = 3;
    const auto expected = kReads * (2 * 6 + 3 * 5) + kWrites * 2 * 6 + 2 * 5;
    EXPECT_EQ(bench_.pacer.Total(), std::chrono::milliseconds(expected));
}

TEST_F(BridgedPoll, SixtyHertzAndTheModelTableFollowTheUnit) {
    struct Case {
        SimPowerSupply::Rating rating;
        bool sixtyHertz;
        const char* model;
        float frequency;
    };
    const Case cases[] = {
        {SimPowerSupply::Rating1050(), true, "ZR4PA", 60.0f},
        {SimPowerSupply::Rating3000(), false, "ZR7PA", 50.0f},
        {{850.0, 8.0, 70.0}, false, "ZR4PA", 50.0f},
    };
    for (const Case& c : cases) {
        auto readings = ExactReadings();
        readings.sixtyHertz = c.sixtyHertz;
        unit_.supply->SetReadings(readings);
        unit_.supply->SetRating(c.rating);
        device_.Poll();
        EXPECT_EQ(device_.modelName.Get(), c.model);
        EXPECT_EQ(device_.acFrequency, c.frequency);
    }
}

TEST_F(BridgedPoll, BadPecZeroesItsValueWithoutResettingTheBridge) {
    struct Case {
        std::uint8_t command;
        std::function<bool(const DeviceHID&)> zeroed;
    };
    const Case cases[] = {
        {0x9E, [](const DeviceHID& d) { return d.serialText.Get().isEmpty(); }},
        {0x90, [](const DeviceHID& d) { return d.fanSpeed == 0 && d.gaugeTarget[0] == 0.0f; }},
        {0x8E, [](const DeviceHID& d) { return d.lvSideTemperature == 0.0f; }},
        {0x8F, [](const DeviceHID& d) { return d.hvSideTemperature == 0.0f; }},
        {0x8D, [](const DeviceHID& d) { return d.temperature == 0 && d.gaugeTarget[2] == 0.0f; }},
        {0xA2, [](const DeviceHID& d) { return d.ratedInputCurrent == 0.0f; }},
        {0x9B, [](const DeviceHID& d) { return d.firmwareVersionText.Get().isEmpty(); }},
        {0xA6, [](const DeviceHID& d) { return d.ratedOutputCurrent == 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.command});
        unit_.supply->CorruptPec(c.command, false);
        device_.Poll();
        ASSERT_FALSE(c.zeroed(device_));
        unit_.supply->CorruptPec(c.command, true);
        device_.Poll();
        EXPECT_TRUE(c.zeroed(device_));
        EXPECT_EQ(device_.outputPowerShown, 389);  // the rest of the poll went on
        EXPECT_EQ(unit_.bridge->Resets(), 0);
        unit_.supply->CorruptPec(c.command, false);
    }
}

TEST_F(BridgedPoll, BadBulkAndStatusPecKeepOutputPowerAndEfficiency) {
    device_.Poll();
    unit_.supply->CorruptPec(0xFE, true);
    device_.Poll();

    EXPECT_EQ(device_.acInputVoltage, 0.0f);
    EXPECT_EQ(device_.acInputCurrent, 0.0f);
    EXPECT_EQ(device_.acInputPower, 0.0f);
    for (int rail = 0; rail < 4; ++rail) {
        EXPECT_EQ(device_.railVoltage[rail], 0.0f);
        EXPECT_EQ(device_.railCurrent[rail], 0.0f);
        EXPECT_EQ(device_.railPower[rail], 0.0f);
    }
    EXPECT_EQ(device_.outputPower, 389.0f);
    EXPECT_EQ(device_.outputPowerShown, 389);
    EXPECT_EQ(device_.efficiency, 92.0f);
    EXPECT_EQ(device_.acFrequency, 0.0f);
    EXPECT_EQ(unit_.bridge->Resets(), 0);
}

TEST_F(BridgedPoll, FailedReadKeepsItsValueAndResetsTheBridgeWhereTheStepSaysSo) {
    struct Case {
        std::uint8_t command;
        bool resets;
        std::function<bool(const DeviceHID&)> kept;  // still the first poll's value
    };
    const Case cases[] = {
        {0x99, false, nullptr},
        {0x9E, false, [](const DeviceHID& d) { return d.serialText.Get() == "ZR5PA-2405-00137"; }},
        {0x8E, false, [](const DeviceHID& d) { return d.lvSideTemperature == 45.5f; }},
        {0x8F, false, [](const DeviceHID& d) { return d.hvSideTemperature == 50.25f; }},
        {0x90, true, [](const DeviceHID& d) { return d.fanSpeed == 1500; }},
        {0x8D, true, [](const DeviceHID& d) { return d.temperature == 135; }},
        {0xA2, true, [](const DeviceHID& d) { return d.ratedInputCurrent == 10.0f; }},
        {0xA7, true, [](const DeviceHID& d) { return d.ratedOutputPower == 1200.0f; }},
        {0x9B, true,
         [](const DeviceHID& d) { return d.firmwareVersionText.Get() == "QX-1.02-1.003"; }},
        {0xA6, true, [](const DeviceHID& d) { return d.ratedOutputCurrent == 100.0f; }},
        {0xFE, true,
         [](const DeviceHID& d) { return d.acInputVoltage == 230.0f && d.acFrequency == 50.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.command});
        SimBench bench;
        SimBridgedUnit unit;
        unit.supply->SetReadings(ExactReadings());
        bench.bus.Plug(unit.bridge);
        DeviceHID device(bench.bus, bench.pacer);
        ASSERT_TRUE(device.hid.Open(mcp2221::kVendorId, mcp2221::kProductId));
        device.Poll();
        // Every value changes, so a kept value shows that the step took nothing.
        SimPowerSupply::Readings changed = ExactReadings();
        changed.lvSideTemperature = 30.0;
        changed.hvSideTemperature = 31.0;
        unit.supply->SetReadings(changed);
        unit.supply->SetSerial("CHANGED");
        unit.supply->RefuseCommand(c.command, true);

        device.Poll();

        if (c.kept) {
            EXPECT_TRUE(c.kept(device));
        }
        EXPECT_EQ(unit.bridge->Resets(), c.resets ? 1 : 0);
        if (!c.resets) {
            // No reset: the poll went on normally past the failed step.
            EXPECT_EQ(device.hvSideTemperature, c.command == 0x8F ? 50.25f : 31.0f);
        }
    }
}

TEST_F(BridgedPoll, SerialTextIsFilteredAndABlockCountPastTheReadFailsThePec) {
    unit_.supply->SetSerial("AB-12_x.9");
    device_.Poll();
    EXPECT_EQ(device_.serialText.Get(), "AB-12_x9");

    Bytes tooLong(1 + 31, 'A');
    tooLong[0] = 31;  // its PEC would sit at offset 32
    unit_.supply->SetRawReply(0x9E, tooLong);
    device_.Poll();
    EXPECT_TRUE(device_.serialText.Get().isEmpty());
}

TEST_F(BridgedPoll, ZeroRatingMakesThePowerGaugeInfiniteOrNotANumberWithoutATrap) {
    unit_.supply->SetRating({0.0, 10.0, 100.0});
    device_.Poll();
    EXPECT_TRUE(std::isinf(device_.gaugeTarget[DeviceHID::kPowerGauge].load()));
    EXPECT_EQ(device_.modelName.Get(), "ZR4PA");

    auto idle = ExactReadings();
    idle.railCurrent = {0.0, 0.0, 0.0, 0.0};
    unit_.supply->SetReadings(idle);
    device_.Poll();
    EXPECT_TRUE(std::isnan(device_.gaugeTarget[DeviceHID::kPowerGauge].load()));
}

TEST_F(BridgedPoll, FanCommandStepCarriesOutTheRequest) {
    struct Case {
        const char* what;
        int request;
        bool unitIgnoresDuty;
        bool unitRefuses;
        Bytes written;  // 0 bytes: nothing written
        bool readBack;
        int requestAfter;
        int resets;
    };
    const Case cases[] = {
        {"custom duty taken", 2, false, false, {0x3B, 0x37, 0x00}, true, 0, 0},
        {"custom duty not taken", 2, true, false, {0x3B, 0x37, 0x00}, true, 2, 0},
        // The write fails: the bridge is reset and the request stays for the next poll. The
        // read-back that follows cannot reach a bridge that has just left the bus to rejoin it.
        {"custom duty refused", 2, false, true, {}, false, 2, 1},
        {"automatic", 1, false, false, {0x3B, 0x00, 0x00}, false, 0, 0},
        {"automatic refused", 1, false, true, {}, false, 1, 1},
        {"nothing to send", 0, false, false, {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBench bench;
        SimBridgedUnit unit;
        bench.bus.Plug(unit.bridge);
        DeviceHID device(bench.bus, bench.pacer);
        ASSERT_TRUE(device.hid.Open(mcp2221::kVendorId, mcp2221::kProductId));
        unit.supply->IgnoreFanCommand(c.unitIgnoresDuty);
        unit.supply->RefuseCommand(0x3B, c.unitRefuses);
        device.fanDuty = 55;
        device.fanRequest = c.request;

        device.Poll();

        std::vector<SimMcp2221::Transfer> fan;
        for (const auto& transfer : unit.bridge->Transfers()) {
            if (!transfer.read && transfer.bytes[0] == 0x3B) {
                fan.push_back(transfer);
            }
        }
        std::vector<Bytes> expected;
        if (!c.written.empty()) {
            expected.push_back(c.written);
        }
        if (c.readBack) {
            expected.push_back({0x3B});
        }
        std::vector<Bytes> seen;
        for (const auto& transfer : fan) {
            if (transfer.acknowledged) {
                seen.push_back(transfer.bytes);
            }
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(device.fanRequest, c.requestAfter);
        EXPECT_EQ(unit.bridge->Resets(), c.resets);
        if (c.request == 2 && !c.unitIgnoresDuty && !c.unitRefuses) {
            EXPECT_EQ(unit.supply->FanCommand(), 55);
            EXPECT_EQ(unit.supply->FanSpeed(), 400.0 + 16.0 * 55);
        }
    }
}

TEST_F(BridgedPoll, ResetReadingsClearsReadingsButKeepsRatingsAndFanChoice) {
    device_.Poll();
    device_.ChooseFanMode(static_cast<FanMode>(DeviceHID::kFanModeCustom));
    device_.fanDuty = 70;

    device_.ResetReadings();

    EXPECT_EQ(device_.fanSpeed, 0);
    EXPECT_EQ(device_.temperature, 0);
    EXPECT_EQ(device_.outputPower, 0.0f);
    EXPECT_EQ(device_.efficiency, 0.0f);
    EXPECT_EQ(device_.outputPowerShown, 0);
    EXPECT_EQ(device_.acInputVoltage, 0.0f);
    EXPECT_EQ(device_.railVoltage[0], 0.0f);
    EXPECT_EQ(device_.railPower[3], 0.0f);
    EXPECT_EQ(device_.acFrequency, 0.0f);
    EXPECT_EQ(device_.hvSideTemperature, 0.0f);
    for (const auto& target : device_.gaugeTarget) {
        EXPECT_EQ(target, 0.0f);
    }
    EXPECT_EQ(device_.modelName.Get(), "......");
    EXPECT_EQ(device_.firmwareVersionText.Get(), "......");
    EXPECT_EQ(device_.serialText.Get(), "......");
    EXPECT_EQ(device_.ratedOutputPower, 1200.0f);
    EXPECT_EQ(device_.ratedInputCurrent, 10.0f);
    EXPECT_EQ(device_.fanMode(), DeviceHID::kFanModeCustom);
    EXPECT_EQ(device_.fanDuty, 70);
}

TEST_F(BridgedPoll, PaintCanReadWhilePollsRun) {
    unit_.supply->SetDrifting(true);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            device_.Poll();
        }
        device_.ResetReadings();
        done = true;
    });
    int reads = 0;
    while (!done) {
        // What a paint copies: texts, readings, and the fan choice it writes.
        reads += device_.serialText.Get().size() + device_.modelName.Get().size();
        reads += static_cast<int>(device_.outputPower.load() + device_.gaugeTarget[1].load());
        device_.fanRequest = DeviceHID::kFanSendCustomDuty;
    }
    worker.join();
    EXPECT_EQ(device_.modelName.Get(), "......");
    EXPECT_GE(unit_.supply->BulkRequests(), 5);
    (void)reads;
}

}  // namespace
