/*
 * Tests the simulated power supply's boot area through its byte-level Write and Read. Before the
 * jump command the supply answers as the application. After the jump it answers only boot-area
 * commands, until the leave command or a power cycle. ReadCommand writes a single command byte and
 * then reads the reply. The test walks through what the upload does: enter, read status and model,
 * write frames as two 16-byte halves, read status, leave.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/SimPowerSupply.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SimBootAreaTest : ::testing::Test {
    bool Write(const Bytes& bytes) { return supply.Write(bytes); }
    Bytes Read(std::size_t length) {
        Bytes bytes(length);
        EXPECT_TRUE(supply.Read(bytes));
        return bytes;
    }
    Bytes ReadCommand(std::uint8_t command, std::size_t length) {
        EXPECT_TRUE(Write({command}));
        return Read(length);
    }
    SimPowerSupply supply;
};

TEST_F(SimBootAreaTest, AnswersTheUploadAndNothingElseUntilItLeaves) {
    EXPECT_TRUE(Write({0x90})) << "READ_FAN_SPEED_1 in the application";
    // Read outside the boot area, 0xD6 answers 00 FF.
    EXPECT_EQ(ReadCommand(0xD6, 2), (Bytes{0x00, 0xFF})) << "not in the boot area";

    // Writing D6 01 enters the boot area, after which a 0xD6 read answers 01 FF FF.
    ASSERT_TRUE(Write({0xD6, 0x01}));  // jump
    EXPECT_EQ(ReadCommand(0xD6, 3), (Bytes{0x01, 0xFF, 0xFF}));
    EXPECT_FALSE(Write({0x90})) << "the poll's commands go unanswered in the boot area";
    EXPECT_FALSE(Write({0xFE, 0x04, 0x88, 0x89, 0x8B, 0x8C}));
    EXPECT_EQ(ReadCommand(0xD8, 2), (Bytes{0x00, 0xFF})) << "device status, healthy";
    // The model reply is a length byte of 5 followed by the five characters, then 0xFF.
    EXPECT_EQ(ReadCommand(0x9A, 7), (Bytes{0x05, 'Z', 'R', '5', 'P', 'A', 0xFF})) << "no PEC";

    // Two block writes of 16 bytes make one frame.
    Bytes first{0xD7, 0x10}, second{0xD7, 0x10};
    // first carries bytes 0..15 and second carries 16..31, so the stored frame holds 0..31 in
    // order, as the loop below checks.
    for (std::uint8_t i = 0; i < 16; ++i) {
        first.push_back(i);
        second.push_back(static_cast<std::uint8_t>(0x10 + i));
    }
    EXPECT_FALSE(Write({0xD7, 0x08, 1, 2, 3, 4, 5, 6, 7, 8})) << "a half is 16 bytes";
    ASSERT_TRUE(Write(first));
    ASSERT_TRUE(Write(second));
    // The two halves are joined into a single 32-byte frame.
    ASSERT_EQ(supply.BootArea().Frames().size(), 1u);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(supply.BootArea().Frames()[0][i], i);
    }
    EXPECT_EQ(ReadCommand(0xD8, 2), (Bytes{0x02, 0x00})) << "frame written";
    ASSERT_TRUE(Write(first));
    ASSERT_TRUE(Write(second));
    EXPECT_EQ(ReadCommand(0xD8, 2), (Bytes{0x02, 0x00}));
    ASSERT_TRUE(Write(first));
    ASSERT_TRUE(Write(second));
    // The status read after the third frame differs from the one after the first two.
    EXPECT_EQ(ReadCommand(0xD8, 2), (Bytes{0x01, 0x00})) << "a status after the stream: complete";

    // Leaving clears Active and brings back the application's answers.
    ASSERT_TRUE(Write({0xD6, 0x00}));  // leave
    EXPECT_FALSE(supply.BootArea().Active());
    EXPECT_TRUE(Write({0x90})) << "the application answers again";
}

TEST_F(SimBootAreaTest, KnobsAndAPowerCycle) {
    // With kStateNoDeviceInformation the jump reads back 02 and the supply stays in the
    // application.
    supply.BootArea().SetJumpResult(SimBootArea::kStateNoDeviceInformation);
    ASSERT_TRUE(Write({0xD6, 0x01}));
    EXPECT_EQ(ReadCommand(0xD6, 1), (Bytes{0x02}));
    EXPECT_TRUE(Write({0x90})) << "still the application";

    supply.BootArea().SetJumpResult(SimBootArea::kStateInBootArea);
    // SetDeviceStatus sets the first status byte. PowerCycle leaves the boot area, as the leave
    // command does.
    supply.BootArea().SetDeviceStatus(0x05);
    ASSERT_TRUE(Write({0xD6, 0x01}));
    EXPECT_EQ(ReadCommand(0xD8, 1), (Bytes{0x05}));
    supply.BootArea().PowerCycle();
    EXPECT_FALSE(supply.BootArea().Active());
    EXPECT_TRUE(Write({0x90}));
}

}  // namespace
