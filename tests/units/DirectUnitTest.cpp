/*
 * Tests the direct unit's Device against a simulated bus and pacer. In one test a scripted unit
 * records what it receives and answers a fixed reply; in the others the fixture plugs in a
 * SimDirectUnit, which encodes its readings into the 48-byte reply layout, and opens the HID
 * handle before each test. The tests check the start-up values, where each reading is taken from
 * and how it is scaled, the gauge targets and their cap, the pacing of a poll, what a refused
 * write or a missing reply leaves behind, and that an energy clear is sent once, on the next poll.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sim/SimDirectUnit.h"
#include "support/ScriptedUnit.h"
#include "support/SimBench.h"
#include "units/Device.h"

namespace {

// Both the scripted unit and the fixture's Open use this vendor and product pair.
constexpr std::uint16_t kVendor = 0x04D8;
constexpr std::uint16_t kProduct = 0x003F;

using Reply = std::array<std::uint8_t, 48>;

// Offsets of the readings the gauge cases set, from the unit's reply table.
constexpr int kInputPowerAt = 11;
constexpr int kFanSpeedAt = 15;
constexpr int kTemperatureAt = 40;

// Writes the value little-endian over four bytes, negatives in two's complement, so -519 becomes
// F9 FD FF FF as in kReply; offset + 3 must stay inside the 48 bytes.
void Put(Reply& reply, int offset, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        reply[offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
    }
}

// One reply as the unit sends it, every reading different, so that a reading taken from the wrong
// place or scaled by another rail's factor shows.
constexpr Reply kReply{
    0xAA, 0x7E, 0x80,        // 0..2   not read
    0xE7, 0x00, 0x00, 0x00,  // 3..6   input voltage 231 V
    0x00, 0x0C, 0x00, 0x00,  // 7..10  input current 3072 / 1024 = 3.0 A
    0xF4, 0x01, 0x00, 0x00,  // 11..14 input power 500 W
    0xB6, 0x03, 0x00, 0x00,  // 15..18 fan 950 RPM
    0x00,                    // 19     not used
    0x05, 0x02, 0x00, 0x00,  // 20..23 +5Vsb 517 / 102.79 = 5.0297 V
    0xC6, 0x03, 0x00, 0x00,  // 24..27 +12V  966 / 80.46 = 12.0060 V
    0x01, 0x02, 0x00, 0x00,  // 28..31 +5V   513 / 102.85 = 4.9878 V
    0x54, 0x01, 0x00, 0x00,  // 32..35 +3.3V 340 / 102.99 = 3.3013 V
    0xF9, 0xFD, 0xFF, 0xFF,  // 36..39 -12V -519 / 43.26 = -11.9972 V
    0x28, 0x00, 0x00, 0x00,  // 40..43 temperature 40 degrees C
    0x70, 0x17, 0x00, 0x00,  // 44..47 energy 6000 / 6000 = 1.0 kWh
};

// SetUp plugs the unit in and only then asserts that Open succeeds; the bus path it returns is
// kept so a test can make reads from this device fail.
struct DirectUnitTest : ::testing::Test {
    void SetUp() override {
        path = sim.bus.Plug(unit);
        ASSERT_TRUE(device.hid.Open(kVendor, kProduct));
    }
    // Sets the reply bytes directly, without going through the unit's Readings encoding, and then
    // runs one poll.
    void PollWith(const Reply& reply) {
        unit->SetRawReply(reply);
        device.Poll();
    }

    SimBench sim;
    std::shared_ptr<SimDirectUnit> unit = std::make_shared<SimDirectUnit>();
    std::string path;
    // Members are built in declaration order, so sim exists before device binds to its bus and
    // pacer.
    Device device{sim.bus, sim.pacer};
};

// A Device that is never opened keeps its start-up values: every gauge is at 280, the full sweep,
// and the readouts hold placeholder numbers.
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

// The answer is copied into a SimReport, which has to hold at least the 48 bytes of kReply.
TEST(DirectUnitWire, PollSendsTheReadRequestAndDecodesEveryReadingFromItsPlace) {
    SimBench sim;
    auto unit = std::make_shared<ScriptedUnit>(kVendor, kProduct);
    SimReport answer{};
    std::copy(kReply.begin(), kReply.end(), answer.begin());
    unit->AnswerWith(answer);
    sim.bus.Plug(unit);
    Device device(sim.bus, sim.pacer);
    ASSERT_TRUE(device.hid.Open(kVendor, kProduct));

    device.Poll();

    // AA 7E: frame start; 80: read request; 00 00: parameter; 00.
    const SimReport request{0xAA, 0x7E, 0x80, 0x00, 0x00, 0x00};
    // Exactly one report is sent for one poll.
    EXPECT_EQ(unit->Received(), std::vector<SimReport>{request});
    EXPECT_FLOAT_EQ(device.inputVoltage, 231.0f);
    EXPECT_FLOAT_EQ(device.inputCurrent, 3.0f);
    EXPECT_FLOAT_EQ(device.inputPower, 500.0f);
    EXPECT_EQ(device.fanSpeed, 950);
    EXPECT_FLOAT_EQ(device.rails[Device::kRail5Vsb], static_cast<float>(517 / 102.79));
    EXPECT_FLOAT_EQ(device.rails[Device::kRail12V], static_cast<float>(966 / 80.46));
    EXPECT_FLOAT_EQ(device.rails[Device::kRail5V], static_cast<float>(513 / 102.85));
    EXPECT_FLOAT_EQ(device.rails[Device::kRail3V3], static_cast<float>(340 / 102.99));
    EXPECT_FLOAT_EQ(device.rails[Device::kRailMinus12V], static_cast<float>(-519 / 43.26));
    EXPECT_EQ(device.temperature, 40);
    EXPECT_FLOAT_EQ(device.energy, 1.0f);
    // The estimate is the input power times 0.9, truncated: 500 W gives 450, and in the gauge
    // cases 1389 W gives trunc(1250.1) = 1250.
    EXPECT_EQ(device.outputPowerEstimate, 450);
}

// The request is written and the reply read by hand, so the raw bytes the simulated unit produces
// can be compared with kReply.
TEST_F(DirectUnitTest, SimulatedUnitSendsItsReadingsInTheReplyLayout) {
    SimDirectUnit::Readings readings;
    readings.inputVoltage = 231.0;
    readings.inputCurrent = 3.0;
    readings.inputPower = 500.0;
    readings.fanSpeed = 950;
    readings.rail5Vsb = 517 / 102.79;
    readings.rail12V = 966 / 80.46;
    readings.rail5V = 513 / 102.85;
    readings.rail3V3 = 340 / 102.99;
    readings.railMinus12V = -519 / 43.26;
    readings.temperature = 40;
    readings.energy = 1.0;
    unit->SetReadings(readings);
    const std::uint8_t request[6] = {0xAA, 0x7E, 0x80, 0x00, 0x00, 0x00};
    ASSERT_TRUE(device.hid.Write(request, 6));
    const CCUsbHid::Reply reply = device.hid.ReadReply();
    Reply expected = kReply;
    // The unit counts energy on at each request: 500 W for one second more.
    Put(expected, 44,
        static_cast<std::int32_t>(std::lround((1.0 + 500.0 / 3600.0 / 1000.0) * 6000)));
    // All 48 bytes are compared, including the header and unused byte 19, not only the readings.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reply.begin()));
}

// Gauge 0 is the fan scaled by 280/1900, gauge 1 the temperature by 280/65, and gauge 2 the output
// power estimate by 280/1250. Values above 280 are held at 280, but negative values pass through
// unchanged: 950 RPM gives 140 and 13 degrees gives 56.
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
        // A fresh zeroed reply for each case, so every reading a case does not set decodes as
        // zero.
        Reply reply{};
        Put(reply, kFanSpeedAt, c.fan);
        Put(reply, kTemperatureAt, c.temperature);
        Put(reply, kInputPowerAt, c.inputPower);
        PollWith(reply);
        SCOPED_TRACE(c.inputPower);
        EXPECT_FLOAT_EQ(device.gaugeTarget[0], c.fanTarget);
        EXPECT_FLOAT_EQ(device.gaugeTarget[1], c.temperatureTarget);
        EXPECT_EQ(device.outputPowerEstimate, c.estimate);
        EXPECT_FLOAT_EQ(device.gaugeTarget[2], c.powerTarget);
    }
}

TEST_F(DirectUnitTest, PollIsOneRequestAndOnePacedReply) {
    // Pauses from SetUp are dropped so that only the poll's own pauses are counted.
    sim.pacer.ClearPauses();
    device.Poll();
    EXPECT_EQ(unit->ReadRequests(), 1);
    using std::chrono::milliseconds;
    EXPECT_EQ(sim.pacer.Pauses(), (std::vector<milliseconds>{milliseconds(20)}));
    EXPECT_NEAR(device.inputVoltage, 230.0f, 5.0f) << "the simulated unit's plausible defaults";
}

// Shows two failures that differ: a refused write leaves the previous reply in place, while a read
// that never returns leaves a cleared buffer that decodes as zeros.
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
    ASSERT_TRUE(device.hid.Open(kVendor, kProduct));
    sim.bus.SetReadFailure(path, true);
    device.Poll();
    EXPECT_EQ(device.fanSpeed, 0);
    EXPECT_FLOAT_EQ(device.inputPower, 0.0f);
    EXPECT_FLOAT_EQ(device.gaugeTarget[0], 0.0f);
}

// Unlike a new Device, whose gauges start at 280, a reset sets the gauge targets to zero as well.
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
    // The count goes from 1, from the first poll, to 2.
    EXPECT_EQ(unit->ReadRequests(), 2) << "the clear is followed by a read request";
    device.Poll();
    // The bound leaves room for the energy the unit counts again at the read request that follows
    // the clear.
    EXPECT_LT(device.energy, 0.001f);
}

// ClearEnergy only marks a request; the next Poll sends the clear and drops the mark, and the poll
// after that sends no second clear.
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
