/*
 * Checks the upgrade dialog and the main window's upgrade command against a simulated bridged unit
 * on a simulated bus. The DialogTest fixture moves the working directory into a per-test temporary
 * directory, opens and polls the device once, then builds the dialog with a file chooser that
 * returns whatever `chosen` holds. Each dialog test calls OnLoadFile, then OnDownload, then pumps
 * the Qt event loop until Ended, because the upload runs on its own thread and the dialog shows
 * its end only through processed events. UpgradeCommandTest uses a stepping pacer so the test
 * decides when a polling period passes, and checks that no poll runs while the dialog is open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "HexImage.h"
#include "UploadStand.h"
#include "app/CBootLoaderDlg.h"
#include "app/CMFCVANTORIXDlg.h"
#include "sim/SimDirectUnit.h"
#include "support/SteppingPacer.h"
#include "units/DeviceHID.h"

namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` or a generous deadline.
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = 30s) {
    // Each processEvents call runs for at most 10 ms, so `done` is checked often. The last call
    // drains events queued just as `done` became true. The result is re-read, so it is false only
    // when the deadline passed first.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return done();
}

struct DialogTest : ::testing::Test {
    void SetUp() override {
        dir = heximage::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        previous = std::filesystem::current_path();
        // This must happen before the dialog exists and is undone in TearDown. Otherwise the log
        // would land in the directory the tests were started from and would not be removed.
        std::filesystem::current_path(dir);  // "BootLog.txt" goes to the current directory
        sim.bus.Plug(unit.bridge);
        // SetUp stops the test here if the plugged bridge cannot be opened. Nothing after this
        // line could work without an open handle.
        ASSERT_TRUE(device.hid.Open(mcp2221::kVendorId, mcp2221::kProductId));
        device.Poll();  // the poll has read the unit's model name
        dialog = std::make_unique<CBootLoaderDlg>(device);
        // No real file dialog opens: OnLoadFile gets `chosen` directly. In the first test `chosen`
        // is never set, and that stands for a cancelled choice, so the status keeps its prompt.
        dialog->SetFileChooser([this](QWidget*) { return chosen; });
    }
    void TearDown() override {
        // The dialog goes first because destroying it joins the upload thread, which may still be
        // writing the log. Only then can the directory be left and removed.
        dialog.reset();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }

    QString WriteImage(const std::string& text) {
        // A non-ASCII file name, so the log's file-name line (checked in the upload test) must
        // carry the path through unchanged.
        const auto path = dir / "固件.hex";
        heximage::Write(path, text);
        return QString::fromStdString(path.string());
    }

    std::filesystem::path dir, previous;
    SimBench sim;
    SimBridgedUnit unit;
    DeviceHID device{sim.bus, sim.pacer};
    QString chosen;
    std::unique_ptr<CBootLoaderDlg> dialog;

    // The upload has ended and the dialog shows it: the buttons are back.
    bool Ended() const { return !dialog->UploadRunning() && dialog->ButtonsEnabled(); }
};

TEST_F(DialogTest, DownloadBeforeAFileIsChosenDoesNothing) {
    // The traffic log is cleared so that the empty-reports check covers only what OnDownload might
    // send.
    unit.bridge->ClearLog();
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("电源在线升级"));
    dialog->OnDownload();
    EXPECT_FALSE(dialog->UploadRunning());
    EXPECT_EQ(dialog->StatusText(), QString::fromUtf8("请选择更新文件"));
    EXPECT_TRUE(unit.bridge->Reports().empty());
    dialog->OnLoadFile();  // the user cancels the file dialog
    EXPECT_EQ(dialog->StatusText(), QString::fromUtf8("请选择更新文件"));
    // No log file is created when no download starts.
    EXPECT_FALSE(std::filesystem::exists(dir / "BootLog.txt"));
}

TEST_F(DialogTest, AnUploadRunsOnItsOwnThreadAndEndsWithTheButtonsBack) {
    chosen = WriteImage(heximage::Make(64).Text());
    dialog->OnLoadFile();
    EXPECT_EQ(dialog->StatusText(), chosen) << "the chosen path";
    dialog->OnDownload();
    // OnDownload has already returned while the upload is still running, which shows the work
    // happens off the calling thread.
    EXPECT_FALSE(dialog->ButtonsEnabled()) << "disabled while uploading";
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_TRUE(dialog->LastUploadSucceeded());
    EXPECT_TRUE(dialog->ButtonsEnabled());
    EXPECT_EQ(dialog->StatusText(), QString::fromUtf8("升级成功，重启电源生效"));
    EXPECT_EQ(dialog->ProgressPercent(), 100);
    const auto log = LogMessages(dir / "BootLog.txt");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "固件文件：" + (dir / "固件.hex").string());
    EXPECT_EQ(log[log.size() - 2], "升级成功，重启电源生效");
    EXPECT_EQ(log.back(), "==================== 升级完成 ====================");

    // The same file again: a fresh upload and a fresh log.
    dialog->OnDownload();
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_TRUE(dialog->LastUploadSucceeded());
    // A second run writes the same number of log lines as the first, so the log is started afresh,
    // not appended to.
    EXPECT_EQ(LogMessages(dir / "BootLog.txt").size(), log.size());
}

TEST_F(DialogTest, ACorruptedImageIsRefusedBeforeAnyTraffic) {
    heximage::Image image = heximage::Make(8);
    image.lines[5][12] = image.lines[5][12] == '7' ? '8' : '7';
    chosen = WriteImage(image.Text());
    dialog->OnLoadFile();
    unit.bridge->ClearLog();
    dialog->OnDownload();
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_EQ(dialog->StatusText(), QString::fromUtf8("固件文件第6行校验和错误，未下载"));
    EXPECT_TRUE(unit.bridge->Reports().empty());
    EXPECT_TRUE(dialog->ButtonsEnabled()) << "the user can pick another file";
}

TEST_F(DialogTest, ClosingDuringAnUploadStopsItWithinAFrameAndJoinsTheThread) {
    // 2000 records keep the upload far from finished when frame 50 arrives.
    chosen = WriteImage(heximage::Make(2000).Text());
    dialog->OnLoadFile();
    std::promise<void> closed;
    auto closedFuture = closed.get_future().share();
    std::atomic<bool> atFrame50{false};
    // The hook parks the upload thread inside frame 50 until the dialog has been rejected. The
    // stop is therefore requested at a known point, and exactly 50 frames must reach the unit.
    unit.supply->BootArea().SetFrameHook([&](int frame) {
        if (frame == 50) {
            atFrame50 = true;
            closedFuture.wait();  // the upload thread holds here until the dialog has closed
        }
    });
    dialog->show();
    dialog->OnDownload();
    ASSERT_TRUE(PumpUntil([&] { return atFrame50.load(); }));
    const QString shown = dialog->StatusText();
    // reject comes before set_value, so the stop is already requested when the parked thread
    // resumes.
    dialog->reject();  // Esc or the close button
    closed.set_value();
    dialog.reset();                     // joins the upload thread
    // Any progress or status events the thread queued before the join are processed here, after
    // the dialog is gone.
    QCoreApplication::processEvents();  // nothing queued for the dialog may run now
    EXPECT_EQ(unit.supply->BootArea().Frames().size(), 50u);
    EXPECT_TRUE(unit.supply->BootArea().Active()) << "no leave-boot after a stop";
    const auto log = LogMessages(dir / "BootLog.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "升级已中止（窗口关闭），未发送离开boot区命令");
    // The dialog had shown some status before it was closed.
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(DialogTest, TheImageIsCheckedAgainstTheModelThePollRead) {
    chosen = WriteImage(heximage::Make(8).Text());  // built for ZR5PA
    dialog->OnLoadFile();

    // The unit's application reports another model (with a good PEC): refused before any traffic.
    unit.supply->SetRawReply(0x9A, {0x06, 'P', 'X', '1', '2', '0', '0'});
    device.Poll();
    unit.bridge->ClearLog();
    dialog->OnDownload();
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_EQ(dialog->StatusText(),
              QString::fromUtf8("固件文件第2行的机型名与电源型号PX1200不符，未下载"));
    EXPECT_TRUE(unit.bridge->Reports().empty());

    // A model reply with a bad PEC teaches the poll nothing: the name it read before stands.
    unit.supply->SetRawReply(0x9A, {0x05, 'Z', 'R', '5', 'P', 'A'});
    // With the PEC corrupted the poll discards the reply, so the dialog still checks against the
    // name from the earlier good reply, not the matching name set above.
    unit.supply->CorruptPec(0x9A, true);
    device.Poll();
    dialog->OnDownload();
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_EQ(dialog->StatusText(),
              QString::fromUtf8("固件文件第2行的机型名与电源型号PX1200不符，未下载"));

    // Once a good reply names the unit's model, the image goes.
    unit.supply->CorruptPec(0x9A, false);
    device.Poll();
    dialog->OnDownload();
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_TRUE(dialog->LastUploadSucceeded());
}

TEST_F(DialogTest, TheUploadWaitsForAPollPassStillOnTheLink) {
    std::atomic<bool> polling{true};
    // The third argument reports whether a poll pass is running. The upload must wait while it
    // returns true, so the fixture's dialog is replaced with one built around the test's flag.
    dialog = std::make_unique<CBootLoaderDlg>(device, nullptr, [&] { return polling.load(); });
    dialog->SetFileChooser([this](QWidget*) { return chosen; });
    chosen = WriteImage(heximage::Make(8).Text());
    dialog->OnLoadFile();
    unit.bridge->ClearLog();
    dialog->OnDownload();
    // The predicate never holds, so this only lets 200 ms of events pass. The upload thread gets
    // time to start, and the next lines check it has not sent anything yet.
    PumpUntil([&] { return false; }, 200ms);
    EXPECT_TRUE(dialog->UploadRunning());
    EXPECT_TRUE(unit.bridge->Reports().empty()) << "nothing while the poll pass runs";
    polling = false;
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_TRUE(dialog->LastUploadSucceeded());
}

struct UpgradeCommandTest : ::testing::Test {
    SimTransport bus;
    // Each step of the pacer settles the bus, so traffic the stepped code started has completed
    // before Step returns.
    SteppingPacer pacer{1000ms, [this] { bus.Settle(); }};
};

TEST_F(UpgradeCommandTest, F5OpensTheDialogOnlyForTheBridgedUnitAndPollingPausesMeanwhile) {
    SimBridgedUnit unit;
    bus.Plug(unit.bridge);
    CMFCVANTORIXDlg window(bus, pacer);
    ASSERT_TRUE(window.OnInitDialog());
    ASSERT_EQ(window.currentDevice(), &window.bridgedUnit());
    // The window's polling is waiting in the pacer, so the request count read next cannot change
    // until the test steps.
    pacer.WaitForHeld(1);
    const int pollsBefore = unit.supply->BulkRequests();

    QString title;
    int flagWhileOpen = -1;
    int pollsWhileOpen = -1;
    // OnUpgradeCommand blocks in the dialog's modal loop. This zero-delay timer runs inside that
    // loop, reads the state while the dialog is open, then closes it so the call returns.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        title = modal->windowTitle();
        flagWhileOpen = window.upgradeRunning();
        // A whole period passes while the dialog is open. The request count read next must equal
        // pollsBefore.
        pacer.Step();  // a whole period passes with the dialog open
        pollsWhileOpen = unit.supply->BulkRequests();
        modal->close();
    });
    window.OnUpgradeCommand();
    EXPECT_EQ(title, QString::fromUtf8("电源在线升级"));
    EXPECT_EQ(flagWhileOpen, 1);
    EXPECT_EQ(pollsWhileOpen, pollsBefore) << "no poll while the dialog is open";
    EXPECT_EQ(window.upgradeRunning(), 0);
    // One step after closing gives exactly one more bulk request.
    pacer.Step();
    EXPECT_EQ(unit.supply->BulkRequests(), pollsBefore + 1) << "the next pass polls again";
}

TEST_F(UpgradeCommandTest, F5DoesNothingWhileTheDirectUnitIsCurrent) {
    bus.Plug(std::make_shared<SimDirectUnit>());
    CMFCVANTORIXDlg window(bus, pacer);
    ASSERT_TRUE(window.OnInitDialog());
    ASSERT_EQ(window.currentDevice(), &window.directUnit());
    bool opened = false;
    QTimer guard;
    // With a zero interval the guard fires on every event-loop pass and closes any modal widget. A
    // dialog opened by mistake would set `opened` instead of blocking the test.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    guard.start(0);
    window.OnUpgradeCommand();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(window.upgradeRunning(), 0);
}

}  // namespace
