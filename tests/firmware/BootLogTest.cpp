/*
 * Checks the upload log on its own. Writes before Open are dropped. Each write becomes one
 * time-stamped line ending in CR LF and is flushed at once. Each Open empties the file. Open on a
 * missing directory fails, and writes after that failure are skipped.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "HexImage.h"
#include "firmware/BootLog.h"

namespace {

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(BootLog, TimeStampedUtf8LinesEndingInCrLfEmptiedOnOpen) {
    const auto dir = heximage::TempDir("bootlog");
    const auto path = dir / BootLog::kFileName;
    BootLog log(path);
    log.Write("dropped: not open");
    ASSERT_TRUE(log.Open());
    log.Write("first");
    // The stamp "[YYYY-MM-DD HH:MM:SS] " is 22 bytes, plus "first" (5) and CR LF (2), for 29
    // bytes. They are on disk before Close.
    EXPECT_EQ(Contents(path).size(), 22u + 5u + 2u) << "flushed at once";
    log.Write("固件文件：/tmp/升级.hex");
    log.Close();
    const std::string text = Contents(path);
    const std::regex shape(
        R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] first\r\n)"
        R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] 固件文件：/tmp/升级\.hex\r\n)");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;

    ASSERT_TRUE(log.Open());
    log.Write("again");
    log.Close();
    // substr(22) drops the stamp, leaving only the one line written after the second Open.
    EXPECT_EQ(Contents(path).substr(22), "again\r\n") << "each upload starts it afresh";

    BootLog unwritable(dir / "no-such-dir" / BootLog::kFileName);
    EXPECT_FALSE(unwritable.Open());
    unwritable.Write("skipped");
    std::filesystem::remove_all(dir);
}

}  // namespace
