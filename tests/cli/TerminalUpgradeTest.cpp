// The terminal's firmware upgrade against simulated units on a zero-time bus, in this process, so
// that the unit's side can be looked at: what reached its boot area, what state it was left in.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stop_token>
#include <string>

#include "app/CommandLine.h"
#include "app/CommandLineUpgrade.h"
#include "firmware/HexImage.h"
#include "firmware/UploadStand.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimScenario.h"
#include "support/SimBench.h"

namespace {

// What one run printed.
struct Printed {
    std::string out;
    std::string err;
};

// Rewinds first because the upgrade leaves the position at the end of what it wrote. It then reads
// in 4096-byte blocks until fread returns 0, so an empty stream gives an empty string.
std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    return text;
}

// Holds one test's world: a temporary directory named after the running test, a simulated bus, and
// a bridged unit that stays unplugged until PlugBridged. It also keeps the output of the latest
// run. The destructor removes the directory and the log in it.
struct Stand {
    Stand() {
        dir = heximage::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    ~Stand() { std::filesystem::remove_all(dir); }

    // The bus path is kept so a test can make that path fail. Plugging is left to each test, so
    // the no-unit case can leave the bus empty.
    std::string PlugBridged() { return bridgedPath = sim.bus.Plug(bridged.bridge); }
    SimBootArea& boot() { return bridged.supply->BootArea(); }

    // Every run reads a real file written into the test's directory, the same way a user's image
    // is read.
    int Run(const std::string& imageText, std::stop_token stop = {}) {
        const auto image = dir / "image.hex";
        heximage::Write(image, imageText);
        return RunFile(image, stop);
    }

    int RunFile(const std::filesystem::path& image, std::stop_token stop = {}) {
        // Output and error go to temporary files so the test can inspect them. They are read back
        // before fclose because a tmpfile is deleted when closed.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int exitCode = RunTerminalUpgrade({.transport = sim.bus,
                                                 .pacer = sim.pacer,
                                                 .image = image,
                                                 .stop = stop,
                                                 .logPath = dir / BootLog::kFileName,
                                                 .out = out,
                                                 .err = err});
        // Replaced on every run, so a second run in the same test is checked only against its own
        // output.
        printed = {ReadAll(out), ReadAll(err)};
        std::fclose(out);
        std::fclose(err);
        return exitCode;
    }

    // Reads the same path that was passed as logPath.
    std::vector<std::string> Log() const { return LogMessages(dir / BootLog::kFileName); }

    SimBench sim;
    SimBridgedUnit bridged;
    std::string bridgedPath;
    std::filesystem::path dir;
    Printed printed;
};

TEST(TerminalUpgrade, TheWholeImageReachesTheUnitAndTheLogTellsOfIt) {
    Stand stand;
    stand.PlugBridged();
    const heximage::Image image = heximage::Make(40);
    ASSERT_EQ(stand.Run(image.Text()), CommandLine::kExitOk) << stand.printed.err;

    std::vector<heximage::Frame> expected = image.frames;
    // The unit expects the last data frame three more times after the image's frames.
    expected.insert(expected.end(), 3, image.frames.back());  // the repeats the unit expects
    EXPECT_TRUE(stand.boot().Frames() == expected);
    EXPECT_EQ(stand.boot().CompletedUploads(), 1);
    EXPECT_FALSE(stand.boot().Active()) << "sent back to its application";
    EXPECT_EQ(stand.Log().back(), "==================== 升级完成 ====================");

    // Not a terminal: every step and every tenth of the stream on a line of its own.
    const std::string& out = stand.printed.out;
    // No carriage returns: since the output is not a terminal, progress is printed as new lines,
    // not redrawn in place.
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_NE(out.find("Firmware upgrade of the bridged unit ZR5PA from "), std::string::npos);
    EXPECT_NE(out.find("\n升级成功，重启电源生效\n"), std::string::npos);
    EXPECT_NE(out.find("  50.0%\n"), std::string::npos);
    EXPECT_NE(out.find("] 100.0%\n"), std::string::npos);
    EXPECT_TRUE(stand.printed.err.empty()) << stand.printed.err;
}

TEST(TerminalUpgrade, EachFailureHasItsExitCodeAndMessage) {
    heximage::Image corrupted = heximage::Make(5);
    corrupted.lines[3][15] = corrupted.lines[3][15] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::function<void(Stand&)> arrange;
        std::string image;  // empty: a file that does not exist
        int exitCode;
        std::string message;  // in the error output
        bool unitTouched;     // the boot area saw a jump
    };
    const std::string good = heximage::Make(5).Text();
    const std::vector<Case> cases = {
        {"bad HEX", [](Stand& s) { s.PlugBridged(); }, corrupted.Text(), CommandLine::kExitBadImage,
         "固件文件第4行校验和错误，未下载", false},
        {"another model's image", [](Stand& s) { s.PlugBridged(); },
         heximage::Make(5, "PX1200").Text(), CommandLine::kExitBadImage,
         "固件文件第2行的机型名与电源型号ZR5PA不符，未下载", false},
        {"no file", [](Stand& s) { s.PlugBridged(); }, "", CommandLine::kExitBadImage,
         "固件文件无法读取，未下载", false},
        {"no unit", [](Stand&) {}, good, CommandLine::kExitNoUnit, "No power supply found", false},
        {"access denied",
         [](Stand& s) { s.sim.bus.SetOpenFailure(s.PlugBridged(), HidStatus::kAccessDenied); },
         good, CommandLine::kExitNoUnit, "udevadm", false},
        {"only a direct unit", [](Stand& s) { s.sim.bus.Plug(MakeSimulatedUnit("direct")); }, good,
         CommandLine::kExitNotUpgradable, "only the bridged unit can be upgraded", false},
        {"the unit reports a fault",
         [](Stand& s) {
             s.PlugBridged();
             s.boot().SetDeviceStatus(0x05);
         },
         good, CommandLine::kExitUpgradeFailed, "设备状态码错误:0x05，下载失败!", true},
        {"a frame the unit does not take",
         [](Stand& s) {
             s.PlugBridged();
             s.boot().SetFrameHook([&s](int frame) {
                 if (frame == 3) {
                     // The supply leaves its bus during the frame with index 3, so the write the
                     // message reports as the 4th frame fails.
                     s.bridged.supply->SetOnBus(false);
                 }
             });
         },
         good, CommandLine::kExitUpgradeFailed, "第4帧数据写入失败，下载失败", true},
    };
    // Each case gets a fresh Stand. An empty image means the run is given a path that was never
    // written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stand stand;
        c.arrange(stand);
        const int exitCode =
            c.image.empty() ? stand.RunFile(stand.dir / "missing.hex") : stand.Run(c.image);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_NE(stand.printed.err.find(c.message), std::string::npos) << stand.printed.err;
        // Only cases that get past the image, unit and model checks reach the boot jump. The
        // image, no-unit and direct-unit cases must leave the boot area untouched.
        EXPECT_EQ(stand.boot().Jumps() > 0, c.unitTouched);
        // No case may count as a completed upload.
        EXPECT_EQ(stand.boot().CompletedUploads(), 0);
    }
}

TEST(TerminalUpgrade, AnInterruptedUpgradeLeavesTheUnitReadyForTheNextOne) {
    Stand stand;
    stand.PlugBridged();
    const heximage::Image image = heximage::Make(40);
    std::stop_source stop;
    // The stop is requested from inside frame 10. The unit must then hold exactly 10 frames and
    // stay in its boot area.
    stand.boot().SetFrameHook([&](int frame) {
        if (frame == 10) {
            stop.request_stop();
        }
    });
    EXPECT_EQ(stand.Run(image.Text(), stop.get_token()), CommandLine::kExitInterrupted);
    EXPECT_EQ(stand.boot().Frames().size(), 10u) << "nothing after the stop";
    EXPECT_TRUE(stand.boot().Active()) << "no leave-boot: the unit waits in its boot area";
    EXPECT_NE(stand.printed.err.find("interrupted"), std::string::npos) << stand.printed.err;
    EXPECT_EQ(stand.Log().back(), "升级已中止（收到中断信号），未发送离开boot区命令");

    // The next run finds the unit, which answers no poll from its boot area, and completes.
    stand.boot().SetFrameHook({});
    ASSERT_EQ(stand.Run(image.Text()), CommandLine::kExitOk) << stand.printed.err;
    EXPECT_EQ(stand.boot().CompletedUploads(), 1);
    EXPECT_FALSE(stand.boot().Active());
    const auto frames = stand.boot().Frames();
    // The second run's frames follow the first run's 10. Make(40) gives 40 frames plus 3 repeats,
    // so 10 + 40 + 3 = 53.
    ASSERT_EQ(frames.size(), 10u + image.frames.size() + 3);
    EXPECT_TRUE(std::equal(image.frames.begin(), image.frames.end(), frames.begin() + 10));
}

}  // namespace
