/*
 * Checks the bridged unit's pure helpers by feeding literal inputs through them: the model lookup
 * by power rating, the serial-text filter, the firmware version text and the mapping from a knob
 * position on a track to a fan duty.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "units/DeviceHID.h"
#include "units/FanDutyRule.h"

namespace {

// The rating is compared exactly: 1200.5 is not rounded to 1200, and every rating outside the
// table (0, 1200.5 and 850 here) is expected to give ZR4PA.
TEST(BridgedUnitRules, ModelTableComparesTheRatingExactly) {
    struct Case {
        float rating;
        const char* model;
    };
    const Case cases[] = {{1200.0f, "ZR5PA"}, {1050.0f, "ZR4PA"}, {3000.0f, "ZR7PA"},
                          {0.0f, "ZR4PA"},    {1200.5f, "ZR4PA"}, {850.0f, "ZR4PA"}};
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceHID::ModelNameFor(c.rating), c.model) << c.rating;
    }
}

TEST(BridgedUnitRules, SerialFilterKeepsLettersDigitsSpaceUnderscoreAndDash) {
    const std::vector<std::uint8_t> serial{'A', 'B', '-', '1', '2', '_', 'x', '.', '9'};
    EXPECT_EQ(DeviceHID::SerialTextFrom(serial), "AB-12_x9");
    // NUL, DEL, bytes above 0x7F, and '/' and ':' are all dropped; '/' and ':' are the ASCII
    // neighbours of the digits, so they check the edges of the digit range.
    const std::vector<std::uint8_t> noise{'z', ' ', 0x00, 0x7F, 0x80, 0xC3, 0xFF, '/', ':', 'Z'};
    EXPECT_EQ(DeviceHID::SerialTextFrom(noise), "z Z");
}

TEST(BridgedUnitRules, FirmwareVersionTextPrintsTheRevisionBytesInHex) {
    DeviceHID::ReadBuffer reply{};
    reply[0] = 6;
    reply[2] = 0x01, reply[3] = 0x00, reply[4] = 0x03;
    reply[5] = 0x01, reply[6] = 0x02;
    // The expected text puts bytes 5 and 6 before the dash and bytes 2 to 4 after it, each byte in
    // lowercase hex with no padding, so 0x0F prints as one digit in the second case.
    EXPECT_EQ(DeviceHID::FirmwareVersionTextFrom(reply), "QX-1.02-1.003");
    reply[2] = 0x1A, reply[3] = 0x0F, reply[4] = 0xFF;
    reply[5] = 0x10, reply[6] = 0xAB;
    EXPECT_EQ(DeviceHID::FirmwareVersionTextFrom(reply), "QX-10.0ab-1a.0fff");
}

// The worked values fit 20 + 80 × offset / 855 rounded up, giving duties from 20 to 100: offset
// 427 gives 59.95 and so 60.
TEST(BridgedUnitRules, DutyRuleOnAnEightHundredFiftyFivePixelTrack) {
    constexpr int kLeft = 120;
    constexpr double kLength = 855.0;
    struct Case {
        int offset;
        int duty;
    };
    const Case cases[] = {
        {0, 20},    // left end
        {10, 20},   // 20.94: the exception between 20 and 21
        {11, 22},   // 21.03 rounded up: 21 never occurs on this track
        {427, 60},  // 59.95 rounded up
        {855, 100},
        {-30, 20},  // a knob dragged past either end still means a duty the unit accepts
        {900, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FanDutyFromKnob(kLeft + c.offset, kLeft, kLength), c.duty) << c.offset;
    }
    EXPECT_EQ(FanDutyFromKnob(kLeft + 10, kLeft, 0.0), 20);  // no track laid out yet
}

}  // namespace
