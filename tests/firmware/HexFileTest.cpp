/*
 * Tests CHexFile, the line reader and record parser for HEX images. The tests cover line-end
 * handling, the 511-character line limit, record counting, lenient field parsing, and the
 * behaviour of a closed or never-opened reader. The fixture writes each byte string into a
 * per-test temporary directory and opens it through SetPath and Open. AllLines then reads until
 * ReadLine fails at the end of the file. Each table case closes the reader before the next
 * OpenWith, because Open fails on a reader that is already open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexImage.h"
#include "firmware/CHexFile.h"

namespace {

class HexFileTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = heximage::TempDir("reader"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Opens a file holding exactly these bytes.
    void OpenWith(const std::string& bytes) {
        const auto path = dir_ / "image.hex";
        heximage::Write(path, bytes);
        file_.SetPath(path);
        ASSERT_TRUE(file_.Open());
    }

    std::vector<std::string> AllLines() {
        std::vector<std::string> lines;
        // The guard caps the loop at 100 lines, so a reader that never reaches its end fails the
        // test instead of hanging.
        for (int guard = 0; guard < 100; ++guard) {
            const bool got = file_.ReadLine();
            // A failed ReadLine that is not at the end (an empty line) still appends the empty
            // Line, which is how the empty-line case gets its "".
            if (!got && file_.AtEnd()) {
                break;
            }
            lines.emplace_back(file_.Line());
        }
        return lines;
    }

    std::filesystem::path dir_;
    CHexFile file_;
};

TEST_F(HexFileTest, LineEndsAndLongLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string x600(600, 'x');
    // In the 600-character case the buffer keeps 511 characters and the 512th is consumed and
    // lost. The remaining 88 become the next line: 511 + 1 + 88 = 600.
    const std::vector<Case> cases = {
        {"600 characters: 511, the 512th lost, then 88",
         x600 + "\n",
         {std::string(511, 'x'), std::string(88, 'x')}},
        {"a lone CR is dropped and the next byte taken", "AB\rCD\n", {"ABCD"}},
        {"CR at the end of the file stays", "A\r", {"A\r"}},
        {"CR LF ends a line", "A\r\nB\r\n", {"A", "B"}},
        {"CR CR LF keeps the second CR", "A\r\r\nB", {"A\r", "B"}},
        {"empty line between lines", "A\n\nB\n", {"A", "", "B"}},
        {"no line end at the end", "A\nB", {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith(c.bytes);
        EXPECT_EQ(AllLines(), c.lines);
        file_.Close();
    }
}

TEST_F(HexFileTest, RecordsAreCountedAtLineStartsAfterLf) {
    struct Case {
        const char* name;
        std::string bytes;
        int records;
    };
    // Only a ':' at the very start of the file or right after an LF counts as a record. With
    // CR-only ends the whole file is one line, so three records count once. ":0" counts even
    // though it is no complete record.
    const Case cases[] = {
        {"LF lines", ":00000001FF\n:00000001FF\nxx\n:0\n", 3},
        {"CR LF lines", ":00000001FF\r\n:00000001FF\r\n", 2},
        {"CR-only lines count once", ":00000001FF\r:00000001FF\r:00000001FF\r", 1},
        {"':' inside a line does not count", "a:b\n", 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith(c.bytes);
        EXPECT_EQ(file_.RecordCount(), c.records);
        // A successful ReadLine after counting shows that RecordCount returns the reader to the
        // start. An empty file has nothing to read either way.
        EXPECT_TRUE(file_.ReadLine() || c.bytes.empty())
            << "the count leaves the file at its start";
        file_.Close();
    }
}

TEST_F(HexFileTest, ParsesFieldsLikeStrtoulAndNeverChecksTheChecksum) {
    // 4 data bytes 01 02 03 04 at offset 0x1234, type 00, checksum byte deliberately wrong (00).
    OpenWith(":0412340001020304FE\n:04000000AB\n:02000000XY55AA\n");
    ASSERT_TRUE(file_.ReadLine());
    // The bytes 04 12 34 00 01 02 03 04 sum to 0x54 and would need checksum 0xAC. The parse still
    // succeeds and stores 0xFE as read.
    ASSERT_TRUE(file_.ParseRecord());
    const HexRecord& r = file_.Record();
    EXPECT_EQ(r.byteCount, 4);
    EXPECT_EQ(r.loadOffset, 0x1234);
    EXPECT_EQ(r.recordType, 0x00);
    EXPECT_EQ(r.checksum, 0xFE);
    // data[4] lies past the declared four bytes and stays 0.
    EXPECT_EQ((std::vector<int>{r.data[0], r.data[1], r.data[2], r.data[3], r.data[4]}),
              (std::vector<int>{1, 2, 3, 4, 0}));

    // The line holds fewer data characters than its count declares: the missing bytes are 0 and
    // the "checksum" is the line's last two characters.
    ASSERT_TRUE(file_.ReadLine());
    // Here "AB" is both the first data byte and the checksum, because both are taken from the same
    // two characters at the line's end.
    ASSERT_TRUE(file_.ParseRecord());
    EXPECT_EQ(file_.Record().byteCount, 4);
    EXPECT_EQ(file_.Record().checksum, 0xAB);
    EXPECT_EQ(file_.Record().data[0], 0xAB);
    EXPECT_EQ(file_.Record().data[1], 0);

    // A field stops at its first non-hex character; none at all gives 0.
    ASSERT_TRUE(file_.ReadLine());
    ASSERT_TRUE(file_.ParseRecord());
    // "XY" parses to 0, and the next pair "55" is still read at its own position, so one bad field
    // does not shift the fields after it.
    EXPECT_EQ(file_.Record().data[0], 0x00) << "XY";
    EXPECT_EQ(file_.Record().data[1], 0x55);
}

TEST_F(HexFileTest, ARecordLongerThanTheLineBufferReadsZerosPastIt) {
    // Count 0xFF needs 519 characters; the line holds 511 (the rest is the next line).
    std::string line = ":FF000000";
    while (line.size() < 600) {
        line += "11";
    }
    OpenWith(line + "\n");
    ASSERT_TRUE(file_.ReadLine());
    // Data byte k sits at characters 9+2k and 10+2k. Byte 250 uses 509 and 510, which are the last
    // ones the 511-character line holds.
    ASSERT_EQ(file_.Line().size(), 511u);
    ASSERT_TRUE(file_.ParseRecord());
    const HexRecord& r = file_.Record();
    EXPECT_EQ(r.byteCount, 0xFF);
    EXPECT_EQ(r.data[0], 0x11);
    EXPECT_EQ(r.data[250], 0x11) << "characters 509 and 510";
    EXPECT_EQ(r.data[251], 0x00) << "character 511 lies past the line";
    EXPECT_EQ(r.data[254], 0x00);
}

TEST_F(HexFileTest, NonRecordsAndTheClosedReader) {
    OpenWith("hello\n\n:00000001FF\n");
    ASSERT_TRUE(file_.ReadLine());
    // A line not starting with ':' is refused, and the record is left zeroed rather than keeping
    // an earlier one.
    EXPECT_FALSE(file_.ParseRecord()) << "no ':'";
    EXPECT_EQ(file_.Record().recordType, 0x00);
    EXPECT_EQ(file_.Record().byteCount, 0);
    // An empty line makes ReadLine return false even though the file has more lines.
    EXPECT_FALSE(file_.ReadLine()) << "empty line";
    EXPECT_FALSE(file_.ParseRecord());
    ASSERT_TRUE(file_.ReadLine());
    ASSERT_TRUE(file_.ParseRecord());
    EXPECT_EQ(file_.Record().recordType, 0x01);
    // At the end of the file ReadLine fails and Line is cleared.
    EXPECT_FALSE(file_.ReadLine()) << "end of file";
    EXPECT_TRUE(file_.Line().empty());

    // Rewind returns to the first line without reopening the file.
    EXPECT_FALSE(file_.Open()) << "already open";
    file_.Rewind();
    ASSERT_TRUE(file_.ReadLine());
    EXPECT_EQ(file_.Line(), "hello");

    file_.Close();
    // Closing resets the count and the current line, and a closed reader reads nothing.
    EXPECT_EQ(file_.RecordCount(), 0);
    EXPECT_TRUE(file_.Line().empty());
    EXPECT_FALSE(file_.ReadLine());
    file_.Rewind();  // nothing happens on a closed reader

    CHexFile none;
    EXPECT_FALSE(none.Open()) << "no path";
    none.SetPath(dir_ / "missing.hex");
    EXPECT_FALSE(none.Open());
}

}  // namespace
