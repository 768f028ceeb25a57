#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sim/SimDirectUnit.h"
#include "support/SimBench.h"
#include "units/Device.h"

namespace {

using Reply = std::array<std::uint8_t, direct::kReplySize>;

void Put(Reply& reply, int offset, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        reply[offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
    }
}

struct DirectUnitTest : ::testing::Test {
    void SetUp() override {
        path = sim.bus.Plug(unit);
        ASSERT_TRUE(device.hid.Open(direct::kVendorId, direct::kProductId));
    }
    void PollWith(const Reply& reply) {
        unit->SetRawReply(reply);
        device.Poll();
    }

    SimBench sim;
    std::shared_ptr<SimDirectUnit> unit = std::make_shared<SimDirectUnit>();
    std::string path;
    Device device{sim.bus, sim.pacer};
};

TEST(DirectUnitModel, StartsWithFullGaugesAndPlaceholderReadouts) {
    SimBench sim;
    Device device(sim.bus, sim.pacer);
    for (const auto& target : device.gaugeTarget) {
        EXPECT_EQ(target.load(), 280.0f);
    }
    EXPECT_EQ(device.fanSpeed.load(), 2000);
    EXPECT_EQ(device.temperature.load(), 65);
    EXPECT_EQ(device.outputPowerEstimate.load(), 1050);
    EXPECT_EQ(device.inputPower.load(), 0.0f);
    EXPECT_EQ(device.rails[Device::kRail12V].load(), 0.0f);
    EXPECT_EQ(device.hasPages, 0);
    EXPECT_FALSE(device.hid.IsOpen());
}

TEST_F(DirectUnitTest, DecodesEveryReadingFromItsPlace) {
    Reply reply{};
    Put(reply, direct::kOffInputVoltage, 231);
    Put(reply, direct::kOffInputCurrent, 3072);  // 00 0C 00 00
    Put(reply, direct::kOffInputPower, 500);
    Put(reply, direct::kOffFanSpeed, 950);
    Put(reply, direct::kOff5Vsb, 514);
    Put(reply, direct::kOff12V, 966);
    Put(reply, direct::kOff5V, 514);
    Put(reply, direct::kOff3V3, 340);
    Put(reply, direct::kOffMinus12V, -519);
    Put(reply, direct::kOffTemperature, 40);
    Put(reply, direct::kOffEnergy, 6000);  // 70 17 00 00
    PollWith(reply);

    EXPECT_FLOAT_EQ(device.inputVoltage, 231.0f);
    EXPECT_FLOAT_EQ(device.inputCurrent, 3.0f);
    EXPECT_FLOAT_EQ(device.inputPower, 500.0f);
    EXPECT_EQ(device.fanSpeed, 950);
    EXPECT_FLOAT_EQ(device.rails[Device::kRail5Vsb], static_cast<float>(514 / 102.79));
    EXPECT_FLOAT_EQ(device.rails[Device::kRail12V], static_cast<float>(966 / 80.46));
    EXPECT_FLOAT_EQ(device.rails[Device::kRail5V], static_cast<float>(514 / 102.85));
    EXPECT_FLOAT_EQ(device.rails[Device::kRail3V3], static_cast<float>(340 / 102.99));
    EXPECT_FLOAT_EQ(device.rails[Device::kRailMinus12V], static_cast<float>(-519 / 43.26));
    EXPECT_EQ(device.temperature, 40);
    EXPECT_FLOAT_EQ(device.energy, 1.0f);
    EXPECT_EQ(device.outputPowerEstimate, 450);
}

TEST_F(DirectUnitTest, GaugeTargetsFollowTheReadingsAndAreCappedOnlyAbove) {
    struct Case {
        int fan, temperature, inputPower;
        float fanTarget, temperatureTarget;
        int estimate;
        float powerTarget;
    };
    const Case cases[] = {
        {1900, 65, 1389, 280.0f, 280.0f, 1250, 280.0f},  // trunc(1250.1) = 1250: full scale
        {5000, 90, 5000, 280.0f, 280.0f, 4500, 280.0f},  // capped at the sweep
        {950, 13, 100, 140.0f, 56.0f, 90, 20.16f},
        {-100, -5, -100, -100 * 280.0f / 1900.0f, -5 * 280.0f / 65.0f, -90, -90 * 280.0f / 1250.0f},
    };
    for (const Case& c : cases) {
        Reply reply{};
        Put(reply, direct::kOffFanSpeed, c.fan);
        Put(reply, direct::kOffTemperature, c.temperature);
        Put(reply, direct::kOffInputPower, c.inputPower);
        PollWith(reply);
        SCOPED_TRACE(c.inputPower);
        EXPECT_FLOAT_EQ(device.gaugeTarget[0], c.fanTarget);
        EXPECT_FLOAT_EQ(device.gaugeTarget[1], c.temperatureTarget);
        EXPECT_EQ(device.outputPowerEstimate, c.estimate);
        EXPECT_FLOAT_EQ(device.gaugeTarget[2], c.powerTarget);
    }
}

TEST_F(DirectUnitTest, PollIsOneRequestAndOnePacedReply) {
    sim.pacer.ClearPauses();
    device.Poll();
    EXPECT_EQ(unit->ReadRequests(), 1);
    using std::chrono::milliseconds;
    EXPECT_EQ(sim.pacer.Pauses(), (std::vector<milliseconds>{milliseconds(20)}));
    EXPECT_NEAR(device.inputVoltage, 230.0f, 5.0f) << "the simulated unit's plausible defaults";
}

TEST_F(DirectUnitTest, SilentUnitReadsAsZerosButARefusedWriteKeepsTheReadings) {
    SimDirectUnit::Readings readings;
    readings.fanSpeed = 1234;
    readings.inputPower = 400.0;
    unit->SetReadings(readings);
    device.Poll();
    ASSERT_EQ(device.fanSpeed, 1234);

    // Refused (no handle): the old reply is decoded again.
    device.hid.Close();
    readings.fanSpeed = 999;
    unit->SetReadings(readings);
    device.Poll();
    EXPECT_EQ(device.fanSpeed, 1234);
    EXPECT_FLOAT_EQ(device.inputPower, 400.0f);

    // Sent but never answered: the cleared buffer decodes as zeros.
    ASSERT_TRUE(device.hid.Open(direct::kVendorId, direct::kProductId));
    sim.bus.SetReadFailure(path, true);
    device.Poll();
    EXPECT_EQ(device.fanSpeed, 0);
    EXPECT_FLOAT_EQ(device.inputPower, 0.0f);
    EXPECT_FLOAT_EQ(device.gaugeTarget[0], 0.0f);
}

TEST_F(DirectUnitTest, ResetReadingsZeroesEveryReadingWithoutTalkingToTheUnit) {
    device.Poll();
    const int requests = unit->ReadRequests();
    device.ResetReadings();
    EXPECT_EQ(unit->ReadRequests(), requests);
    for (const auto& rail : device.rails) {
        EXPECT_EQ(rail.load(), 0.0f);
    }
    for (const auto& target : device.gaugeTarget) {
        EXPECT_EQ(target.load(), 0.0f);
    }
    EXPECT_EQ(device.energy, 0.0f);
    EXPECT_EQ(device.inputVoltage, 0.0f);
    EXPECT_EQ(device.inputCurrent, 0.0f);
    EXPECT_EQ(device.inputPower, 0.0f);
    EXPECT_EQ(device.fanSpeed, 0);
    EXPECT_EQ(device.temperature, 0);
    EXPECT_EQ(device.outputPowerEstimate, 0);
}

TEST_F(DirectUnitTest, ClearZeroesTheUnitsEnergyCounter) {
    device.Poll();
    ASSERT_GT(device.energy, 0.0f);
    device.decoder.SendClear(device.hid);
    EXPECT_EQ(unit->ReadRequests(), 2) << "the clear is followed by a read request";
    device.Poll();
    EXPECT_LT(device.energy, 0.001f);
}

TEST_F(DirectUnitTest, ClearRequestIsCarriedOutByTheNextPollOnly) {
    device.Poll();
    ASSERT_GT(device.energy, 0.0f);
    device.ClearEnergy();
    device.Poll();
    EXPECT_LT(device.energy, 0.001f);
    EXPECT_FALSE(device.ClearRequested());
    const double afterClear = unit->Current().energy;
    device.Poll();
    EXPECT_GT(unit->Current().energy, afterClear) << "counting again: the clear was sent once";
}

}  // namespace
