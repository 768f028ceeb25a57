/*
 * Tests DeviceHID's poll against a simulated power supply reached through a simulated bridge on
 * the simulated bus. BridgedPoll plugs a SimBridgedUnit into a SimBench and opens the device by
 * the bridge's IDs. Each test then calls Poll and checks the record fields, the transfers the
 * bridge logged, its reset count and the pauses the pacer summed. Between polls the SimPowerSupply
 * is told to corrupt PECs, refuse commands, change ratings or return raw replies. BridgedPollWire
 * instead attaches LiteralPages on the unit's bus, so the two manufacturer pages come from bytes
 * written out in the test rather than from the simulated supply.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include <mutex>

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
    // 135 is high enough that the temperature gauge target comes out at 280, the same value every
    // gauge starts at.
    r.temperature = 135.0;
    r.lvSideTemperature = 45.5;
    r.hvSideTemperature = 50.25;
    r.fanSpeed = 1500.0;
    return r;
}

// Members are built in declaration order and destroyed in reverse. So device_ is created after the
// bus and pacer it borrows from bench_ and is gone before them.
class BridgedPoll : public ::testing::Test {
  protected:
    void SetUp() override {
        // Readings are set before the unit is plugged, so the very first poll already sees the
        // exact values.
        unit_.supply->SetReadings(ExactReadings());
        bench_.bus.Plug(unit_.bridge);
        // An ASSERT in SetUp ends the test before its body if the bridge's vendor and product IDs
        // are not found on the bus.
        ASSERT_TRUE(device_.hid.Open(mcp2221::kVendorId, mcp2221::kProductId));
    }

    // The command byte of every write transfer the poll made, in order.
    std::vector<std::uint8_t> WrittenCommands() const {
        std::vector<std::uint8_t> commands;
        for (const auto& transfer : unit_.bridge->Transfers()) {
            // Only write transfers carry a command byte; reads hold reply bytes, and an empty
            // write has no first byte to take.
            if (!transfer.read && !transfer.bytes.empty()) {
                commands.push_back(transfer.bytes[0]);
            }
        }
        return commands;
    }

    // Counts writes whose whole byte string equals bytes; the bool from the comparison adds 0 or 1
    // to the count.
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

// Before any poll the fan request is send-automatic, and that pending request is what makes the
// first poll write the fan command, as the next test counts.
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

// The command order has four 0xFE transfers before 0x3B. The fan command comes last, and only
// because the first poll still has the automatic request pending.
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
    // 389 W is the rail sum from ExactReadings. The power gauge scales it by 280 over the 1200 W
    // rating: 389 × 280 / 1200 ≈ 90.77.
    EXPECT_EQ(device_.outputPower, 389.0f);
    EXPECT_EQ(device_.outputPowerShown, 389);
    EXPECT_EQ(device_.gaugeTarget[DeviceHID::kPowerGauge], 389.0f * 280.0f / 1200.0f);
    // Input power is checked only to within half a watt of output over efficiency: 389 / 0.92 ≈
    // 422.8.
    EXPECT_NEAR(device_.acInputPower, 389.0 / 0.92, 0.5);
    EXPECT_EQ(device_.efficiency, 92.0f);
    // ExactReadings leaves sixtyHertz unset, and the poll reports 50 Hz for that.
    EXPECT_EQ(device_.acFrequency, 50.0f);
    EXPECT_EQ(unit_.bridge->Resets(), 0);
    // The first poll hands the fan back to the unit and does not read it back.
    EXPECT_EQ(FanCommandWrites({0x3B, 0x00, 0x00}), 1);
    EXPECT_EQ(device_.fanRequest, DeviceHID::kFanNothingToSend);
}

TEST_F(BridgedPoll, GoodPollPausesForEveryFloor) {
    // Pauses made while SetUp opened the device are cleared, so only this poll's pauses are
    // summed.
    bench_.pacer.ClearPauses();
    device_.Poll();
    // 13 reads of 5 reports, 3 writes of 2, the bridge's own pauses, 5 ms after each
    // manufacturer request, and the fan write's status query (the fan step runs on this first
    // poll only: the manufacturer requests are not waited for).
    constexpr int kReads = 13, kWrites = 3;
    // Traced: 13 × (2·6 + 3·5) = 13 × 27 = 351, plus 3 × 2 × 6 = 36, plus 2 × 5 = 10 for the
    // manufacturer requests, plus 5 for the fan status query, giving 402 ms.
    const auto expected = kReads * (2 * 6 + 3 * 5) + kWrites * 2 * 6 + 2 * 5 + 5;
    EXPECT_EQ(bench_.pacer.Total(), std::chrono::milliseconds(expected));
}

// One device polls all three cases in turn, so each later case also shows that model and frequency
// follow a changed rating rather than keeping the first poll's values. The custom 850 W rating
// maps to ZR4PA, as the 1050 W one does.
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

// Each case first polls with a good PEC and asserts the value is not zeroed, so a zero after the
// corrupted poll can only come from the failed check. The PEC is put right again at the end for
// the next case.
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

// The first poll supplies values to keep; without it outputPower and efficiency would be zero
// either way, and the test could not tell whether the bad-PEC poll kept or cleared them.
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

// Each case builds its own bench, unit and device, so the reset count starts at zero and one
// case's failure leaves nothing behind for the next.
TEST_F(BridgedPoll, FailedReadKeepsItsValueAndResetsTheBridgeWhereTheStepSaysSo) {
    struct Case {
        std::uint8_t command;
        bool resets;
        std::function<bool(const DeviceHID&)> kept;  // still the first poll's value
    };
    // 0x99 has no field to check: its case only checks that there is no reset and that the poll
    // carried on to the changed 0x8F reading.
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
    // The dot in "AB-12_x.9" is dropped while letters, digits, the dash and the underscore stay,
    // as the next check shows.
    unit_.supply->SetSerial("AB-12_x.9");
    device_.Poll();
    EXPECT_EQ(device_.serialText.Get(), "AB-12_x9");

    // A block length byte of 31 followed by 31 'A's; the text must come back empty, as it does for
    // a bad PEC.
    Bytes tooLong(1 + 31, 'A');
    tooLong[0] = 31;  // its PEC would sit at offset 32
    unit_.supply->SetRawReply(0x9E, tooLong);
    device_.Poll();
    EXPECT_TRUE(device_.serialText.Get().isEmpty());
}

// With a 0 W rating the gauge target is 389 × 280 / 0, which is +inf for IEEE floats. With all
// rail currents zero it becomes 0 / 0, which is NaN. Neither may raise a floating-point trap, and
// the model name is still looked up.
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

// The case names give the request codes: 2 custom duty, 1 automatic, 0 nothing to send. written is
// the fan command expected to be acknowledged, and readBack adds the one-byte 0x3B query that
// follows a custom duty.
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
        {"custom duty refused", 2, false, true, {}, false, 2, 1},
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
        // A duty of 55 is sent as 0x37 in the fan command. The simulated fan then runs at 400 + 16
        // × 55 = 1280.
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
        // Only acknowledged transfers count, so a write the unit refused is left out of seen even
        // though the bridge logged it.
        std::vector<Bytes> seen;
        for (const auto& transfer : fan) {
            if (transfer.acknowledged) {
                seen.push_back(transfer.bytes);
            }
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(device.fanRequest, c.requestAfter);
        EXPECT_EQ(unit.bridge->Resets(), c.resets);
        // Checked against the supply's own state only when it accepted and applied the custom
        // duty.
        if (c.request == 2 && !c.unitIgnoresDuty && !c.unitRefuses) {
            EXPECT_EQ(unit.supply->FanCommand(), 55);
            EXPECT_EQ(unit.supply->FanSpeed(), 400.0 + 16.0 * 55);
        }
    }
}

// The power supply with its two manufacturer pages given byte by byte; every other command is the
// simulated supply's. Records every write transfer.
class LiteralPages final : public SimI2cTarget {
  public:
    // FE 04 88 89 8B 8C: request for the bulk page.
    static constexpr std::array<std::uint8_t, 6> kBulkRequest{0xFE, 0x04, 0x88, 0x89, 0x8B, 0x8C};
    // FE 09 01 80 00 00 00 00 00 00 00: request for the status page.
    static constexpr std::array<std::uint8_t, 11> kStatusRequest{0xFE, 0x09, 0x01, 0x80, 0x00, 0x00,
                                                                 0x00, 0x00, 0x00, 0x00, 0x00};
    static constexpr std::array<std::uint8_t, 26> kBulkPage{
        0x18,        // 0      24 bytes follow before the PEC
        0xE6, 0x00,  // 1..2   AC input voltage, LINEAR11 230 V
        0x09, 0xF0,  // 3..4   AC input current, LINEAR11 9 x 2^-2 = 2.25 A
        0x00, 0x18,  // 5..6   +12V,  LINEAR16 6144 x 2^-9 = 12.0 V
        0x1E, 0x00,  // 7..8   +12V,  30 A
        0x00, 0x0A,  // 9..10  +5V,   2560 x 2^-9 = 5.0 V
        0x04, 0x00,  // 11..12 +5V,   4 A
        0x80, 0x06,  // 13..14 +3.3V, 1664 x 2^-9 = 3.25 V
        0x02, 0x00,  // 15..16 +3.3V, 2 A
        0x40, 0x0A,  // 17..18 +5Vsb, 2624 x 2^-9 = 5.125 V
        0x01, 0xF8,  // 19..20 +5Vsb, 1 x 2^-1 = 0.5 A
        0xA7, 0x01,  // 21..22 input power 423 W
        0x5C, 0x00,  // 23..24 efficiency 92 %
        0x62,        // 25     PEC over B0 FE B1 and bytes 0..24
    };
    static constexpr std::array<std::uint8_t, 7> kStatusPage{
        0x05, 0x02, 0x80, 0x00,
        0x01,  // 4: input frequency, 1 = 60 Hz
        0x00,
        0x3E,  // PEC over B0 FE B1 and bytes 0..5
    };

    explicit LiteralPages(std::shared_ptr<SimPowerSupply> rest) : rest_(std::move(rest)) {}

    // A write sets the command for the next read. For 0xFE, an exact bulk or status request
    // selects its page, and any other request longer than one byte clears the page and is refused.
    // A bare 0xFE keeps the page already chosen and is acknowledged only if there is one.
    bool Write(std::span<const std::uint8_t> bytes) override {
        std::lock_guard lock(mutex_);
        writes_.emplace_back(bytes.begin(), bytes.end());
        pointer_ = bytes.empty() ? 0 : bytes[0];
        if (pointer_ == 0xFE) {
            if (std::ranges::equal(bytes, kBulkRequest)) {
                page_ = std::span<const std::uint8_t>(kBulkPage);
            } else if (std::ranges::equal(bytes, kStatusRequest)) {
                page_ = std::span<const std::uint8_t>(kStatusPage);
            } else if (bytes.size() > 1) {
                page_ = {};
                return false;  // a request the unit does not know
            }
            return !page_.empty();
        }
        // A one-byte 0x3B write is the fan read-back query. Refusing it on request lets a test see
        // what the poll does when the read-back fails.
        if (pointer_ == 0x3B && bytes.size() == 1 && nackFanReadBack_) {
            return false;
        }
        return rest_->Write(bytes);
    }
    // Page reads are padded with 0xFF, so a read longer than the page gets 0xFF past its end, and
    // a read after a refused request is all 0xFF.
    bool Read(std::span<std::uint8_t> bytes) override {
        std::lock_guard lock(mutex_);
        if (pointer_ != 0xFE) {
            return rest_->Read(bytes);
        }
        std::fill(bytes.begin(), bytes.end(), 0xFF);
        std::copy_n(page_.begin(), std::min(page_.size(), bytes.size()), bytes.begin());
        return true;
    }

    std::vector<Bytes> Writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    void NackFanReadBack(bool nack) {
        std::lock_guard lock(mutex_);
        nackFanReadBack_ = nack;
    }

  private:
    std::shared_ptr<SimPowerSupply> rest_;
    mutable std::mutex mutex_;
    std::uint8_t pointer_ = 0;
    // Either empty or a view of kBulkPage or kStatusPage; it persists across writes, so a bare
    // 0xFE write reads the last page chosen again.
    std::span<const std::uint8_t> page_;
    bool nackFanReadBack_ = false;
    std::vector<Bytes> writes_;
};

// The literal pages are attached before the bridge is plugged, so the first poll already talks to
// them. pages_ is declared after unit_ because its initializer takes unit_.supply.
class BridgedPollWire : public ::testing::Test {
  protected:
    void SetUp() override {
        unit_.bus->Attach(0x58, pages_);
        bench_.bus.Plug(unit_.bridge);
        ASSERT_TRUE(device_.hid.Open(0x04D8, 0x00DD));
    }

    SimBench bench_;
    SimBridgedUnit unit_;
    std::shared_ptr<LiteralPages> pages_ = std::make_shared<LiteralPages>(unit_.supply);
    DeviceHID device_{bench_.bus, bench_.pacer};
};

// Traced from the byte comments: 360 + 20 + 6.5 + 5.125 × 0.5 = 389.0625 W, shown as 389. Input
// power and efficiency are taken from the page as they stand rather than derived from each other,
// and the status page's frequency byte gives 60 Hz.
TEST_F(BridgedPollWire, ManufacturerRequestsAndPagesAsTheUnitKnowsThem) {
    // With nothing to send, the fan step adds no writes, so pages_ sees only the poll's reads and
    // requests.
    device_.fanRequest = DeviceHID::kFanNothingToSend;
    device_.Poll();

    const auto writes = pages_->Writes();
    const auto sent = [&](std::span<const std::uint8_t> bytes) {
        return std::ranges::count_if(writes,
                                     [&](const Bytes& w) { return std::ranges::equal(w, bytes); });
    };
    EXPECT_EQ(sent(LiteralPages::kBulkRequest), 1);
    EXPECT_EQ(sent(LiteralPages::kStatusRequest), 1);
    EXPECT_EQ(device_.acInputVoltage, 230.0f);
    EXPECT_EQ(device_.acInputCurrent, 2.25f);
    const float volts[] = {12.0f, 5.0f, 3.25f, 5.125f};  // +12V, +5V, +3.3V, +5Vsb
    const float amps[] = {30.0f, 4.0f, 2.0f, 0.5f};
    for (int rail = 0; rail < 4; ++rail) {
        SCOPED_TRACE(rail);
        EXPECT_EQ(device_.railVoltage[rail], volts[rail]);
        EXPECT_EQ(device_.railCurrent[rail], amps[rail]);
    }
    EXPECT_EQ(device_.outputPower, 389.0625f);
    EXPECT_EQ(device_.outputPowerShown, 389);
    EXPECT_EQ(device_.acInputPower, 423.0f);
    EXPECT_EQ(device_.efficiency, 92.0f);
    EXPECT_EQ(device_.acFrequency, 60.0f);
    EXPECT_EQ(unit_.bridge->Resets(), 0);
}

TEST_F(BridgedPollWire, FanReadBackThatFailsConfirmsNothing) {
    // The status page left in the read buffer starts 05 02: the duty 0x0205 would match it.
    device_.fanDuty = 0x0205;
    device_.fanRequest = DeviceHID::kFanSendCustomDuty;
    pages_->NackFanReadBack(true);

    device_.Poll();

    const auto writes = pages_->Writes();
    EXPECT_EQ(writes.back(), (Bytes{0x3B})) << "the read-back was asked for";
    // The duty 0x0205 goes on the wire low byte first as 05 02, and it is written exactly once.
    EXPECT_EQ(std::ranges::count(writes, Bytes{0x3B, 0x05, 0x02}), 1);
    EXPECT_EQ(device_.fanRequest, DeviceHID::kFanSendCustomDuty) << "sent again next poll";
}

// The custom fan mode and duty are chosen after the poll, so they must survive the reset along
// with the ratings. The texts become six dots, not empty.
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

// The worker polls five times and then resets while this thread reads the shared texts and atomics
// and writes fanRequest, as a paint would. The test passes by finishing with the reset state in
// place. reads is accumulated only so the loop's loads are used.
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
    // At least five bulk requests show that every poll reached the manufacturer pages while
    // fanRequest kept being rewritten.
    EXPECT_GE(unit_.supply->BulkRequests(), 5);
    (void)reads;
}

}  // namespace
