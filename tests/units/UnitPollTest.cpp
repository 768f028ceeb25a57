// The protocol core's polls on their own: what one poll reports, as plain readings, for a unit that
// answers, one whose pages are damaged and one that does not answer at all.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "link/CCUsbHid.h"
#include "link/Mcp2221Protocol.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimDirectUnit.h"
#include "support/SimBench.h"
#include "units/BridgedUnitPoll.h"
#include "units/DirectUnitPoll.h"
#include "units/DirectUnitProtocol.h"

namespace {

// Checks what one poll of each unit kind returns when driven over a simulated USB bus. The bridged
// tests set known readings on a simulated supply, plug its bridge into the bench bus and open the
// channel by the bridge's vendor and product identifiers. Each test may then damage checksums or
// take the supply off the bus before a single Run. Run gets the fan request and duty as atomics,
// and the poll may reset that request. The direct test writes a raw reply byte by byte and decodes
// it through PollDirectUnit.
SimPowerSupply::Readings ExactReadings() {
    SimPowerSupply::Readings r;
    r.acInputVoltage = 230.0;
    r.acInputCurrent = 2.25;
    r.railVoltage = {12.0, 5.0, 3.25, 5.0};
    r.railCurrent = {30.0, 4.0, 2.0, 0.5};  // 360 + 20 + 6.5 + 2.5 = 389 W
    r.efficiency = 92.0;
    r.temperature = 40.0;
    r.lvSideTemperature = 45.5;
    r.hvSideTemperature = 50.25;
    r.fanSpeed = 1500.0;
    return r;
}

struct BridgedUnitPollTest : ::testing::Test {
    void SetUp() override {
        // The readings are set before the bridge is plugged in, so the first request already sees
        // them. The ASSERT ends the test at once if the channel cannot be opened.
        unit.supply->SetReadings(ExactReadings());
        bench.bus.Plug(unit.bridge);
        ASSERT_TRUE(channel.Open(mcp2221::kVendorId, mcp2221::kProductId));
    }
    BridgedSample Run() { return poll.Run(fanRequest, fanDuty); }

    SimBench bench;
    SimBridgedUnit unit;
    // Members are built in declaration order, so bench must come before channel, and channel
    // before poll, which keeps a reference to it.
    CCUsbHid channel{bench.bus, bench.pacer};
    BridgedUnitPoll poll{channel};
    // Starting at kFanNothingToSend means a plain poll sends no fan command;
    // FanRequestIsTakenOnceSent and SilentUnitGivesNothingAndKeepsTheFanRequest show when Run
    // clears this value.
    std::atomic<int> fanRequest{kFanNothingToSend};
    std::atomic<int> fanDuty{20};
};

TEST_F(BridgedUnitPollTest, AnsweringUnitGivesEveryReading) {
    const BridgedSample s = Run();
    EXPECT_EQ(s.fanSpeed, 1500.0f);
    EXPECT_EQ(s.temperature, 40.0f);
    EXPECT_EQ(s.lvSideTemperature, 45.5f);
    EXPECT_EQ(s.hvSideTemperature, 50.25f);
    ASSERT_TRUE(s.ratedOutputPower.has_value());
    ASSERT_TRUE(s.serialText.has_value());
    ASSERT_TRUE(s.firmwareVersionText.has_value());
    // rfind with a start position of 0 can only match at position 0, so this checks that the text
    // begins with the prefix.
    EXPECT_EQ(s.firmwareVersionText->rfind("QX-", 0), 0u);
    EXPECT_TRUE(s.bulkPageAnswered);
    EXPECT_EQ(s.acInputVoltage, 230.0f);
    EXPECT_EQ(s.acInputCurrent, 2.25f);
    EXPECT_EQ(s.efficiency, 92.0f);
    const float volts[] = {12.0f, 5.0f, 3.25f, 5.0f};
    const float amps[] = {30.0f, 4.0f, 2.0f, 0.5f};
    for (int rail = 0; rail < bridged::kRailCount; ++rail) {
        EXPECT_EQ(s.railVoltage[rail], volts[rail]) << rail;
        EXPECT_EQ(s.railCurrent[rail], amps[rail]) << rail;
        // The expected rail power is the exact float product, for example 12 * 30 = 360 for the
        // first rail, so any rounding in the poll would show here.
        EXPECT_EQ(s.railPower[rail], volts[rail] * amps[rail]) << rail;
    }
    EXPECT_EQ(s.outputPower, 389.0f);
    ASSERT_TRUE(s.acFrequency.has_value());
}

TEST_F(BridgedUnitPollTest, DamagedPagesClearWhatTheyCarryButTheEfficiencyAndOutputPower) {
    // Only the manufacturer page's checksum is damaged. The page still counts as answered, but the
    // values it carries read as zero, while efficiency and output power come back empty.
    unit.supply->CorruptPec(bridged::kCmdManufacturer, true);
    const BridgedSample s = Run();
    EXPECT_TRUE(s.bulkPageAnswered);
    EXPECT_EQ(s.acInputVoltage, 0.0f);
    EXPECT_EQ(s.acInputPower, 0.0f);
    for (int rail = 0; rail < bridged::kRailCount; ++rail) {
        EXPECT_EQ(s.railVoltage[rail], 0.0f);
        EXPECT_EQ(s.railPower[rail], 0.0f);
    }
    EXPECT_FALSE(s.efficiency.has_value());
    EXPECT_FALSE(s.outputPower.has_value());
    // Comparing an optional with a value is false when it is empty, so this proves the frequency
    // is present and zero, not missing.
    EXPECT_EQ(s.acFrequency, 0.0f);
    EXPECT_EQ(s.fanSpeed, 1500.0f) << "the word reads are not affected";
}

TEST_F(BridgedUnitPollTest, BadPecOfAWordGivesZeroAndOfATextGivesEmpty) {
    unit.supply->CorruptPec(bridged::kCmdReadFanSpeed1, true);
    unit.supply->CorruptPec(bridged::kCmdMfrSerial, true);
    const BridgedSample s = Run();
    EXPECT_EQ(s.fanSpeed, 0.0f);
    // An empty string that is present, unlike the silent unit's empty optional, marks a text read
    // whose checksum failed.
    EXPECT_EQ(s.serialText, std::string());
    EXPECT_EQ(s.temperature, 40.0f);
}

TEST_F(BridgedUnitPollTest, SilentUnitGivesNothingAndKeepsTheFanRequest) {
    unit.supply->SetOnBus(false);
    fanRequest = kFanSendAutomatic;
    const BridgedSample s = Run();
    // Each field is an optional used as a bool, so the whole expression is false only if every one
    // of them is empty.
    EXPECT_FALSE(s.fanSpeed || s.temperature || s.lvSideTemperature || s.hvSideTemperature ||
                 s.ratedInputCurrent || s.ratedOutputPower || s.ratedOutputCurrent);
    EXPECT_FALSE(s.serialText || s.firmwareVersionText);
    EXPECT_FALSE(s.bulkPageAnswered);
    EXPECT_FALSE(s.acFrequency.has_value());
    EXPECT_EQ(fanRequest, kFanSendAutomatic) << "sent again by the next poll";
}

TEST_F(BridgedUnitPollTest, FanRequestIsTakenOnceSent) {
    fanRequest = kFanSendCustomDuty;
    fanDuty = 55;
    Run();
    // With an answering unit, one Run sends the custom duty and resets the request, so the next
    // poll sends nothing.
    EXPECT_EQ(fanRequest, kFanNothingToSend);
}

TEST(DirectUnitPoll, RailsLandInTheirOwnPlaces) {
    SimBench sim;
    auto unit = std::make_shared<SimDirectUnit>();
    sim.bus.Plug(unit);
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(direct::kVendorId, direct::kProductId));
    std::array<std::uint8_t, direct::kReplySize> reply{};
    // Stores the value as four little-endian bytes at the offset; 950 is 0x3B6 and becomes B6 03
    // 00 00.
    const auto put = [&reply](int offset, std::int32_t value) {
        for (int i = 0; i < 4; ++i) {
            reply[offset + i] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        }
    };
    // Each rail gets a different raw value, so reading from a swapped offset gives a wrong number
    // instead of passing by chance.
    put(direct::kOff5V, 1);
    put(direct::kOff12V, 2);
    put(direct::kOff3V3, 3);
    put(direct::kOffMinus12V, 4);
    put(direct::kOff5Vsb, 5);
    put(direct::kOffFanSpeed, 950);
    put(direct::kOffTemperature, 41);
    unit->SetRawReply(reply);
    CCDataProcessing decoder;
    const DirectReadings r = PollDirectUnit(channel, decoder, false);
    // The expected rail value is the raw count divided by that rail's divisor and then narrowed to
    // float; EXPECT_FLOAT_EQ allows a few ULPs of difference.
    EXPECT_FLOAT_EQ(r.rails[kRail5V], static_cast<float>(1 / direct::kDiv5V));
    EXPECT_FLOAT_EQ(r.rails[kRail12V], static_cast<float>(2 / direct::kDiv12V));
    EXPECT_FLOAT_EQ(r.rails[kRail3V3], static_cast<float>(3 / direct::kDiv3V3));
    EXPECT_FLOAT_EQ(r.rails[kRailMinus12V], static_cast<float>(4 / direct::kDivMinus12V));
    EXPECT_FLOAT_EQ(r.rails[kRail5Vsb], static_cast<float>(5 / direct::kDiv5Vsb));
    // Fan speed and temperature are expected to come through exactly as raw integers, with no
    // divisor.
    EXPECT_EQ(r.fanSpeed, 950);
    EXPECT_EQ(r.temperature, 41);
}

}  // namespace
