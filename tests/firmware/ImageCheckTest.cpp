/*
 * Tests CheckImage, the whole-image check run before an upload. A well-formed image must pass, and
 * each fault must be refused with a message and the 1-based line where it was found, or 0 when the
 * fault belongs to the file as a whole. CheckText writes the text, opens a CHexFile on it and
 * passes the unit's model name as raw bytes. It then asserts that the file can still be read,
 * because the upload reads from the same open reader. Faults are made by spoiling the lines of a
 * three-record image from heximage::Make.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HexImage.h"
#include "firmware/CHexFile.h"
#include "firmware/ImageCheck.h"

namespace {

using heximage::Image;

class ImageCheckTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = heximage::TempDir("check"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    upgrade::ImageCheckResult CheckText(const std::string& text, const std::string& unit) {
        const auto path = dir_ / "image.hex";
        heximage::Write(path, text);
        CHexFile file;
        file.SetPath(path);
        EXPECT_TRUE(file.Open());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(unit.data());
        auto result = upgrade::CheckImage(file, std::span(bytes, unit.size()));
        EXPECT_TRUE(file.ReadLine() || text.empty()) << "rewound after the check";
        return result;
    }

    std::filesystem::path dir_;
};

TEST_F(ImageCheckTest, AWellFormedImagePasses) {
    const Image image = heximage::Make(3);  // lines: address, head, 2 frames, end
    for (const char* end : {"\n", "\r\n"}) {
        // Empty lines after the end record are accepted with either line end. dataRecords counts
        // the head as one of the three.
        const auto result = CheckText(image.Text(end) + "\n\n", "ZR5PA");
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.dataRecords, 3);
    }
    // An empty unit name passes the name comparison outright.
    EXPECT_TRUE(CheckText(image.Text(), "").ok) << "no name from the poll: the unit checks later";
}

TEST_F(ImageCheckTest, RefusesEveryFaultAndNamesItsLine) {
    const Image good = heximage::Make(3);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> spoil;
        std::string unit;
        int line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a changed data digit (checksum no longer matches)",
         [](auto& l) { l[2][20] = l[2][20] == '0' ? '1' : '0'; }, "ZR5PA", 3,
         "固件文件第3行校验和错误，未下载"},
        {"a truncated record", [](auto& l) { l[3].resize(40); }, "ZR5PA", 4,
         "固件文件第4行不是完整的HEX记录，未下载"},
        {"a non-hex digit", [](auto& l) { l[2][30] = 'G'; }, "ZR5PA", 3,
         "固件文件第3行不是完整的HEX记录，未下载"},
        {"a data record of 16 bytes",
         [](auto& l) { l[3] = heximage::Record(0, 0x40, std::vector<std::uint8_t>(16, 0xAA)); },
         "ZR5PA", 4, "固件文件第4行数据长度为16字节，应为32字节，未下载"},
        {"a data record of 80 bytes (past the frame buffer)",
         [](auto& l) { l[3] = heximage::Record(0, 0x40, std::vector<std::uint8_t>(80, 0xAA)); },
         "ZR5PA", 4, "固件文件第4行数据长度为80字节，应为32字节，未下载"},
        {"an unknown record type",
         [](auto& l) { l.insert(l.begin() + 1, heximage::Record(0x07, 0, {0x01})); }, "ZR5PA", 2,
         "固件文件第2行记录类型0x07未知，未下载"},
        {"an empty line between records", [](auto& l) { l.insert(l.begin() + 2, ""); }, "ZR5PA", 3,
         "固件文件第3行不是HEX记录，未下载"},
        {"a foreign line", [](auto& l) { l.insert(l.begin() + 2, "; comment"); }, "ZR5PA", 3,
         "固件文件第3行不是HEX记录，未下载"},
        {"truncated: no end record", [](auto& l) { l.pop_back(); }, "ZR5PA", 0,
         "固件文件缺少结束记录，文件不完整，未下载"},
        {"a record after the end record", [](auto& l) { l.push_back(l[2]); }, "ZR5PA", 6,
         "固件文件第6行位于结束记录之后，未下载"},
        {"only the end record", [](auto& l) { l = {heximage::EndOfFile()}; }, "ZR5PA", 0,
         "固件文件数据记录少于两条，未下载"},
        {"one data record", [](auto& l) { l.erase(l.begin() + 2, l.begin() + 4); }, "ZR5PA", 0,
         "固件文件数据记录少于两条，未下载"},
        {"built for another model", [](auto&) {}, "PX1200", 2,
         "固件文件第2行的机型名与电源型号PX1200不符，未下载"},
        {"a 600-character line", [](auto& l) { l[2] += std::string(600, '0'); }, "ZR5PA", 3,
         "固件文件第3行不是完整的HEX记录，未下载"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so good stays intact for the next case.
        auto lines = good.lines;
        c.spoil(lines);
        Image spoilt;
        spoilt.lines = lines;
        const auto result = CheckText(spoilt.Text(), c.unit);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.message, c.message);
    }
}

TEST_F(ImageCheckTest, CrOnlyLineEndsMakeOneLongLineAndAreRefused) {
    const auto result = CheckText(heximage::Make(3).Text("\r"), "ZR5PA");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 1);
}

}  // namespace
