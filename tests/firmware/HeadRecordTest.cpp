/*
 * Tests the comparison between a unit's reported model name and the model field of an image's head
 * record, and the package announcement chosen by head byte 4. HeadWithModel builds a head record
 * in memory, and Check passes the unit name to CheckModelName as raw bytes. Each table case checks
 * the announcement, the pass flag and the failure text together. The cases show that only valid
 * characters count toward the name's length, that only the last 13 of 16 valid characters are
 * compared, and that the unused model bytes must be 0x00.
 */
#include <gtest/gtest.h>

#include <string>

#include "firmware/HeadRecord.h"

namespace {

// A head record whose model field (data bytes 10..22) holds `field`, the rest of it 0x00.
HexRecord HeadWithModel(const std::string& field, std::uint8_t packageKind = 3) {
    // The record is value-initialised, so every data byte not set below stays 0x00, and the
    // padding check sees those bytes as correct padding.
    HexRecord head{};
    head.byteCount = 32;
    head.data[4] = packageKind;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The field is copied from data byte 10 on, so a field shorter than 13 characters leaves
        // the rest of the model field at 0x00.
        head.data[10 + i] = static_cast<std::uint8_t>(field[i]);
    }
    return head;
}

upgrade::ModelCheckResult Check(const std::string& unitName, const HexRecord& head) {
    // The name goes in as unsigned bytes, so a byte above 0x7F reaches the check unchanged rather
    // than as a negative char.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(unitName.data());
    return upgrade::CheckModelName(std::span(bytes, unitName.size()), head);
}

TEST(ModelNameCheck, ComparesTheHeadWithTheUnitsName) {
    struct Case {
        const char* name;
        std::string field;  // head bytes 10.., 0x00 after
        std::string unit;
        std::string announcement;
        std::string failure;  // empty: passes
    };
    // Worked cases: for unit PX120 against head PX1200, model byte 5 holds '0' (0x30) where
    // padding belongs. With no valid character at all, the first byte 'P' (0x50) is reported. For
    // the 16-character name, the head must hold characters 4..16, "DEFGHIJKLMNP1", and shifting
    // one place to "CDEFGHIJKLMNP" fails.
    const Case cases[] = {
        {"same model", "PX1200", "PX1200", "PX1200机型名实际长度6;", ""},
        {"other model", "PX1200", "PX1300", "PX1300机型名实际长度6;", "机型名错误"},
        {"shorter unit name: head byte 5 must be padding", "PX1200", "PX120",
         "PX120机型名实际长度5;", "头行填充位判定错误，填充应为0x00，存在错误填充：0x30"},
        {"16 valid characters: the last 13 count", "CDEFGHIJKLMNP", "ABCDEFGHIJKLMNP1",
         "ABCDEFGHIJKLMNP1机型名实际长度16;", "机型名错误"},
        {"16 valid characters matching their last 13", "DEFGHIJKLMNP1", "ABCDEFGHIJKLMNP1",
         "ABCDEFGHIJKLMNP1机型名实际长度16;", ""},
        {"no valid character: all 13 must be 0x00", "", "#?!", "#?!机型名实际长度0;", ""},
        {"no valid character against a named head", "PX1200", "#?!", "#?!机型名实际长度0;",
         "头行填充位判定错误，填充应为0x00，存在错误填充：0x50"},
        {"invalid characters count nowhere but stay in the name", "PX-1_2", "PX-1_2 ",
         "PX-1_2 机型名实际长度6;", ""},
        {"lower case letters are valid", "px1200", "px1200", "px1200机型名实际长度6;", ""},
        {"an empty head against a named unit (end-of-file-only image)", "", "ZR5PA",
         "ZR5PA机型名实际长度5;", "机型名错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Check(c.unit, HeadWithModel(c.field));
        EXPECT_EQ(result.nameAnnouncement, c.announcement);
        // An empty failure text means a pass, so ok is expected exactly when failure is empty.
        EXPECT_EQ(result.ok, c.failure.empty());
        EXPECT_EQ(result.failure, c.failure);
    }
}

TEST(ModelNameCheck, NameBytesAboveAsciiAreShownAsTheirCharacters) {
    // The announcement shows the lone byte 0xE9 as the character U+00E9, while the length counts
    // only the 'A'.
    const std::string unit = "A\xE9";  // 0xE9 is one byte, not a valid character
    const auto result = Check(unit, HeadWithModel("A"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.nameAnnouncement, "A\u00e9机型名实际长度1;");
}

// Byte 4 values 1, 2 and 3 each select an announcement, and 0 and 4 select none.
TEST(PackageAnnouncement, ByHeadByte4) {
    EXPECT_EQ(upgrade::PackageAnnouncement(HeadWithModel("", 3)), "当前更新初级+次级软件包");
    EXPECT_EQ(upgrade::PackageAnnouncement(HeadWithModel("", 2)), "当前更新次级软件包");
    EXPECT_EQ(upgrade::PackageAnnouncement(HeadWithModel("", 1)), "当前更新初级软件包");
    EXPECT_EQ(upgrade::PackageAnnouncement(HeadWithModel("", 0)), std::nullopt);
    EXPECT_EQ(upgrade::PackageAnnouncement(HeadWithModel("", 4)), std::nullopt);
}

}  // namespace
