/*
 * Drives the firmware upload through UploadStand, which pairs a simulated bridged unit's boot area
 * with a recording view, a log and a pacer that records every pause. Each Upload call takes the
 * image text and, optionally, the unit model from the poll, a stop token and a file name. It
 * returns whether the upload succeeded and sets `outcome`. The tests check the frames the boot
 * area received and the leave-boot writes. They check the status and progress lines shown, and the
 * log lines, for success, unit faults, image faults, stops and write failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>

#include "UploadStand.h"
#include "support/SteppingPacer.h"

namespace {

using namespace std::chrono_literals;
using heximage::Frame;
using heximage::Image;

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(FirmwareUpload, AFullImageArrivesFrameByFrameWithTheLastFrameRepeated) {
    UploadStand stand;
    const Image image = heximage::Make(4096);  // address, 4096 data records, end: R = 4098
    stand.sim.pacer.ClearPauses();
    ASSERT_TRUE(stand.Upload(image.Text()));

    // The unit got every data record in order, then the last one three more times: the stream
    // makes R passes from the fourth line, and three of them read past the end of the file.
    std::vector<Frame> expected = image.frames;
    expected.insert(expected.end(), 3, image.frames.back());
    const auto frames = stand.boot().Frames();
    ASSERT_EQ(frames.size(), expected.size());
    EXPECT_TRUE(frames == expected);
    EXPECT_EQ(stand.boot().CompletedUploads(), 1);
    // Exactly one leave-boot write, which is what returns the unit to its application.
    EXPECT_EQ(stand.LeaveBootWrites(), 1);
    EXPECT_FALSE(stand.boot().Active()) << "back in its application";

    const auto log = stand.Log();
    ASSERT_GE(log.size(), 12u);
    // The first two log lines are fixed. The third, at index 2, is not checked: `rest` starts at
    // index 3.
    const std::vector<std::string> head(log.begin(), log.begin() + 2);
    EXPECT_EQ(head[0], "==================== 升级开始 ====================");
    EXPECT_EQ(head[1], "固件文件：" + stand.imagePath.string());
    const std::vector<std::string> rest(log.begin() + 3, log.end());
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "跳转boot区成功", "设备状态码:0x00", "准备更新应用程序 ...",
                        "当前更新初级+次级软件包", "ZR5PA机型名实际长度5;", "首帧数据写入成功",
                        "第二帧数据写入成功", "升级成功，重启电源生效",
                        "==================== 升级完成 ===================="}));

    const auto statuses = stand.view.Statuses();
    EXPECT_EQ(statuses.back(), "升级成功，重启电源生效");
    // Some lines go to the log only, and progress lines go to the status only.
    EXPECT_FALSE(Contains(statuses, "首帧数据写入成功")) << "log only";
    EXPECT_FALSE(Contains(statuses, "第二帧数据写入成功")) << "log only";
    EXPECT_TRUE(Contains(statuses, "progress bar:100.000000 %"));
    for (const auto& line : log) {
        EXPECT_EQ(line.find("progress bar"), std::string::npos) << "status only";
    }
    // The wait after the first frame counts down on the status, from 15 seconds down to 1.
    EXPECT_TRUE(Contains(statuses, "首帧已发送，等待电源处理，剩余15秒 ..."));
    EXPECT_TRUE(Contains(statuses, "首帧已发送，等待电源处理，剩余1秒 ..."));
    EXPECT_FLOAT_EQ(stand.view.Progress().back(), 100.0f);
}

TEST(FirmwareUpload, WaitsAsTheUnitNeedsAndStreamsWithoutWaiting) {
    UploadStand stand;
    const Image image = heximage::Make(40);
    stand.sim.pacer.ClearPauses();
    ASSERT_TRUE(stand.Upload(image.Text()));
    std::map<long long, int> pauses;
    // Counts each recorded pause by its length in milliseconds.
    for (const auto p : stand.sim.pacer.Pauses()) {
        ++pauses[p.count()];
    }
    // The unit's waits: 1000 after the jump, 60 + 15000 (in 1000 ms steps) around the first
    // frame, 60 + 100 around the second, 1000 before the final status. Everything else is the
    // bridge's 5 and 6 ms pacing or a bare yield between frame halves.
    EXPECT_EQ(pauses[1000], 1 + 15 + 1);
    // From the waits listed above, 1000 ms occurs 1 + 15 + 1 = 17 times, 60 ms twice and 100 ms
    // once.
    EXPECT_EQ(pauses[60], 2);
    EXPECT_EQ(pauses[100], 1);
    for (const auto& [ms, count] : pauses) {
        EXPECT_TRUE(ms == 0 || ms == 5 || ms == 6 || ms == 60 || ms == 100 || ms == 1000)
            << ms << " ms x" << count;
    }
    // The first two frames are sent with their own waits, and only the rest are streamed. With
    // Make(40), the unit gets 40 frames plus 3 repeats, so 43 frames, 41 of them streamed and 82
    // zero-length yields.
    const int streamed = static_cast<int>(stand.boot().Frames().size()) - 2;
    EXPECT_EQ(pauses[0], 2 * streamed) << "one yield after each half";
}

TEST(FirmwareUpload, ProgressCountsFramesAgainstRecords) {
    UploadStand stand;
    ASSERT_TRUE(stand.Upload(heximage::Make(38).Text()));  // R = 40
    const auto statuses = stand.view.Statuses();
    const auto first = std::find_if(statuses.begin(), statuses.end(),
                                    [](const auto& s) { return s.starts_with("progress bar:"); });
    ASSERT_NE(first, statuses.end());
    EXPECT_EQ(*first, "progress bar:7.500000 %") << "the third frame: 3 x 100 / 40";
}

TEST(FirmwareUpload, EachFailureOfTheUnitEndsTheUploadWithItsMessage) {
    using Stage = SimBootArea::StatusStage;
    struct Case {
        const char* name;
        std::function<void(UploadStand&)> arrange;
        std::string message;
        bool ok;
        std::size_t frames;  // frames the unit received
    };
    // The frame counts follow from R = 6. A failure before any frame leaves 0. A bad status after
    // the first or second frame leaves 1 or 2. A success, or a bad final status, leaves all 4
    // frames plus 3 repeats, so 7. The 0x0103 status is shown as 0x0103 after a frame but as
    // 0x0301 at the end, and 0x0012 after the first frame does not stop the upload.
    const std::vector<Case> cases = {
        {"jump fails", [](auto& s) { s.boot().SetJumpResult(0); }, "跳转boot区失败", false, 0},
        {"no device information", [](auto& s) { s.boot().SetJumpResult(2); },
         "读取不到设备信息，下载失败", false, 0},
        {"a unit off its bus does not take the boot jump",
         [](auto& s) { s.unit.supply->SetOnBus(false); }, "跳转boot区命令发送失败，下载失败", false,
         0},
        {"device status 0x05", [](auto& s) { s.boot().SetDeviceStatus(0x05); },
         "设备状态码错误:0x05，下载失败!", false, 0},
        {"unit of another model", [](auto& s) { s.boot().SetModel("PX1300"); }, "机型名错误", false,
         0},
        {"first frame status 0x0012: only the low nibble counts",
         [](auto& s) { s.boot().FailUploadStatus(Stage::kAfterFirstFrame, 0x0012); },
         "升级成功，重启电源生效", true, 7},
        {"first frame status 0x0103 shows high byte first",
         [](auto& s) { s.boot().FailUploadStatus(Stage::kAfterFirstFrame, 0x0103); },
         "FWUPLOAD_STATUS错误，0xD8：0x0103", false, 1},
        {"second frame status 0x0103",
         [](auto& s) { s.boot().FailUploadStatus(Stage::kAfterSecondFrame, 0x0103); },
         "FWUPLOAD_STATUS错误，0xD8：0x0103", false, 2},
        {"final status 0x0103 shows low byte first",
         [](auto& s) { s.boot().FailUploadStatus(Stage::kAtEnd, 0x0103); },
         "FWUPLOAD_STATUS错误，0xD8：0x0301", false, 7},
    };
    const Image image = heximage::Make(4);  // R = 6: 4 frames and 3 repeats
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadStand stand;
        c.arrange(stand);
        // The unit's name from the poll is not known here: the boot area's answer decides.
        EXPECT_EQ(stand.Upload(image.Text(), ""), c.ok);
        EXPECT_EQ(stand.view.Statuses().back(), c.message);
        const auto log = stand.Log();
        ASSERT_FALSE(log.empty());
        // On success the last log line is the closing line, so the message is the one before it.
        // On failure the message is the last line.
        EXPECT_EQ(c.ok ? log[log.size() - 2] : log.back(), c.message);
        EXPECT_EQ(stand.boot().Frames().size(), c.frames);
        EXPECT_EQ(stand.LeaveBootWrites(), c.ok ? 1 : 0) << "no leave-boot after a failure";
        // The image and the log are closed after every case, successful or not.
        EXPECT_FALSE(stand.image.IsOpen());
        EXPECT_FALSE(stand.log->IsOpen());
    }
}

TEST(FirmwareUpload, AnUnknownPackageKindRepeatsThePreviousStatus) {
    UploadStand stand;
    // Make's third argument 0 gives the package kind this test treats as unknown. The status
    // before it is then logged a second time where the package line would be.
    ASSERT_TRUE(stand.Upload(heximage::Make(3, "ZR5PA", 0).Text()));
    const auto log = stand.Log();
    const auto at = std::find(log.begin(), log.end(), "准备更新应用程序 ...");
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(*(at + 1), "准备更新应用程序 ...");
    EXPECT_EQ(*(at + 2), "ZR5PA机型名实际长度5;");
}

TEST(FirmwareUpload, ABrokenImageNeverReachesTheUnit) {
    struct Case {
        const char* name;
        std::string text;
        std::string unitModel;
        std::string message;
    };
    Image truncated = heximage::Make(5);
    // Dropping the last line removes the end record.
    truncated.lines.pop_back();
    Image corrupted = heximage::Make(5);
    corrupted.lines[3][15] = corrupted.lines[3][15] == 'A' ? 'B' : 'A';
    const std::vector<Case> cases = {
        {"truncated", truncated.Text(), "ZR5PA", "固件文件缺少结束记录，文件不完整，未下载"},
        {"corrupted", corrupted.Text(), "ZR5PA", "固件文件第4行校验和错误，未下载"},
        {"end-of-file record only", ":00000001FF\r\n", "ZR5PA", "固件文件数据记录少于两条，未下载"},
        {"another model's image", heximage::Make(5, "PX1200").Text(), "ZR5PA",
         "固件文件第2行的机型名与电源型号ZR5PA不符，未下载"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadStand stand;
        stand.unit.bridge->ClearLog();
        EXPECT_FALSE(stand.Upload(c.text, c.unitModel));
        EXPECT_EQ(stand.outcome, UpgradeOutcome::kImageRejected);
        // The traffic log was cleared first, so empty reports mean the image was refused before
        // anything reached the bus.
        EXPECT_TRUE(stand.unit.bridge->Reports().empty()) << "no traffic at all";
        EXPECT_EQ(stand.view.Statuses().back(), c.message);
        EXPECT_EQ(stand.Log().back(), c.message);
    }
}

TEST(FirmwareUpload, StopsBeforeTheNextFrameAndSendsNoLeaveBoot) {
    UploadStand stand;
    std::stop_source stop;
    // The stop is requested from inside frame 100. The unit must then see exactly 100 frames, with
    // no leave-boot and no further frame.
    stand.boot().SetFrameHook([&](int frame) {
        if (frame == 100) {
            stop.request_stop();
        }
    });
    EXPECT_FALSE(stand.Upload(heximage::Make(300).Text(), "ZR5PA", stop.get_token()));
    EXPECT_EQ(stand.boot().Frames().size(), 100u) << "traffic stops within one frame";
    EXPECT_EQ(stand.outcome, UpgradeOutcome::kStopped);
    EXPECT_EQ(stand.LeaveBootWrites(), 0);
    EXPECT_EQ(stand.Log().back(), "升级已中止（窗口关闭），未发送离开boot区命令");
    EXPECT_FALSE(stand.image.IsOpen());
}

TEST(FirmwareUpload, AStopWakesTheLongWaits) {
    // Pauses of a second or more block until the test lets one pass, or until the stop.
    UploadStand* standPtr = nullptr;
    // The callback reaches the stand through a pointer because the pacer must be built first, to
    // be passed to the stand. The pointer is still null until the stand exists, so no settle is
    // attempted then.
    SteppingPacer pacer(1000ms, [&] {
        if (standPtr != nullptr) {
            standPtr->sim.bus.Settle();
        }
    });
    UploadStand stand(&pacer);
    standPtr = &stand;
    std::stop_source stop;
    // The upload runs on another thread because the pacer blocks it at each long pause until the
    // test acts.
    auto upload = std::async(std::launch::async, [&] {
        return stand.Upload(heximage::Make(10).Text(), "ZR5PA", stop.get_token());
    });
    pacer.WaitForHeld(1);  // the wait after the boot jump
    pacer.Release();
    // The second held pause is the first one-second step of the wait after frame 1. The stop must
    // wake it rather than wait for Release, leaving 1 frame and no leave-boot.
    pacer.WaitForHeld(2);  // the first second of the wait after the first frame
    stop.request_stop();
    EXPECT_FALSE(upload.get());
    EXPECT_EQ(stand.boot().Frames().size(), 1u);
    EXPECT_EQ(stand.LeaveBootWrites(), 0);
}

TEST(FirmwareUpload, AWriteTheUnitDoesNotTakeEndsTheUploadAtOnce) {
    struct Case {
        const char* name;
        std::function<void(UploadStand&)> atFrame50;
        std::string message;
    };
    // The 50th frame's last half is on the bus when the fault comes: the unit took it, but the
    // host learns so only from the bridge's status that follows it.
    const std::string lost50 = "第50帧数据写入失败，下载失败";
    const std::vector<Case> cases = {
        {"the supply stops acknowledging on its bus",
         [](auto& s) { s.unit.supply->SetOnBus(false); }, "第51帧数据写入失败，下载失败"},
        {"the bridge's replies stop", [](auto& s) { s.sim.bus.SetReadFailure(s.path, true); },
         lost50},
        {"the unit is unplugged", [](auto& s) { s.sim.bus.Unplug(s.path); }, lost50},
        {"the unit stops taking reports", [](auto& s) { s.sim.bus.SetWriteStall(s.path, 5ms); },
         lost50},
        {"the handle goes stale", [](auto& s) { s.sim.bus.MakeStale(s.path); }, lost50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadStand stand;
        // Each fault is injected from inside frame 50. Every case must end with 50 frames
        // received, no leave-boot, and the unit still in its boot area.
        stand.boot().SetFrameHook([&](int frame) {
            if (frame == 50) {
                c.atFrame50(stand);
            }
        });
        EXPECT_FALSE(stand.Upload(heximage::Make(200).Text()));
        EXPECT_EQ(stand.outcome, UpgradeOutcome::kFailed);
        EXPECT_EQ(stand.boot().Frames().size(), 50u) << "nothing is sent after the failed write";
        EXPECT_EQ(stand.view.Statuses().back(), c.message);
        EXPECT_EQ(stand.Log().back(), c.message);
        EXPECT_EQ(stand.LeaveBootWrites(), 0);
        EXPECT_TRUE(stand.boot().Active()) << "the unit stays in its boot area";
        EXPECT_FALSE(stand.image.IsOpen());
    }
}

TEST(FirmwareUpload, EachUploadStartsAFreshLogInUtf8) {
    UploadStand stand;
    // The first upload fails at the jump and leaves its own log. The second must replace it
    // entirely.
    stand.boot().SetJumpResult(0);
    EXPECT_FALSE(stand.Upload(heximage::Make(3).Text()));
    EXPECT_EQ(stand.Log().back(), "跳转boot区失败");
    stand.boot().SetJumpResult(1);
    // The fourth argument names the image file inside the stand's directory. Its space and
    // non-ASCII characters must reach the log unchanged.
    ASSERT_TRUE(stand.Upload(heximage::Make(3).Text(), "ZR5PA", {}, "固件 v2.hex"));
    const auto log = stand.Log();
    EXPECT_FALSE(Contains(log, "跳转boot区失败")) << "the earlier lines are gone";
    EXPECT_EQ(log[1], "固件文件：" + (stand.dir / "固件 v2.hex").string());
    EXPECT_EQ(log.back(), "==================== 升级完成 ====================");
}

}  // namespace
