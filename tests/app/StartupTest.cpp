/*
 * Checks how the program comes up and goes down. This covers the startup probe that picks the
 * direct or bridged unit; the window's first polls, size, fonts and layout; keyboard closing;
 * recovery after a bridge reset or a handle that went stale; the messages for units that cannot be
 * opened; and that closing leaves no thread behind and does not wait on stalled writes. Most
 * window tests share a SimTransport and a SteppingPacer whose callback settles the bus, so each
 * later poll happens only when a test steps the pacer. Thread counts are read from
 * /proc/self/task.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QThreadPool>
#include <memory>
#include <thread>

#include "app/AppText.h"
#include "app/CMFCVANTORIXDlg.h"
#include "app/UnitSelection.h"
#include "link/Mcp2221Protocol.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimDirectUnit.h"
#include "sim/SimHotplugSource.h"
#include "support/ScriptedUnit.h"
#include "support/SimBench.h"
#include "support/SteppingPacer.h"

namespace {

// Builds a ScriptedUnit announcing the bridge chip's vendor and product ids, which is enough for
// the probe to count it as a bridged unit.
std::shared_ptr<SimUnit> BridgedStandIn() {
    return std::make_shared<ScriptedUnit>(mcp2221::kVendorId, mcp2221::kProductId);
}

TEST(StartupProbe, DirectWinsThenBridgedElseBridgedDisconnected) {
    struct Case {
        const char* name;
        bool direct, bridged;
        bool directCurrent;
        int connected;
    };
    // Without a direct unit the bridged one becomes current even when nothing is plugged; only
    // connected tells the "none" case apart.
    const Case cases[] = {
        {"both", true, true, true, 1},
        {"direct only", true, false, true, 1},
        {"bridged only", false, true, false, 1},
        {"none", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBench sim;
        if (c.bridged) {
            sim.bus.Plug(BridgedStandIn());  // plugged first: bus order must not matter
        }
        if (c.direct) {
            sim.bus.Plug(std::make_shared<SimDirectUnit>());
        }
        Device directUnit(sim.bus, sim.pacer);
        DeviceHID bridgedUnit(sim.bus, sim.pacer);
        std::atomic<int> connected{0};
        std::atomic<Device*> current{nullptr};
        UnitSelection selection(directUnit, bridgedUnit, connected, current);
        const ProbeResult result = selection.StartupProbe();
        // The probe writes its result into the shared atomics as well as returning it.
        EXPECT_EQ(current.load(), result.current);
        EXPECT_EQ(connected.load(), result.connected);
        EXPECT_EQ(result.current == &directUnit, c.directCurrent);
        EXPECT_EQ(result.current == &bridgedUnit, !c.directCurrent);
        EXPECT_EQ(result.connected, c.connected);
        EXPECT_FALSE(result.accessDenied);
        EXPECT_EQ(bridgedUnit.fanRequest, 1) << "the fan choice keeps its start value";
    }
}

TEST(StartupProbe, ReportsAUnitThatTheSystemWillNotOpen) {
    SimBench sim;
    const std::string path = sim.bus.Plug(BridgedStandIn());
    sim.bus.SetOpenFailure(path, HidStatus::kAccessDenied);
    Device directUnit(sim.bus, sim.pacer);
    DeviceHID bridgedUnit(sim.bus, sim.pacer);
    std::atomic<int> connected{0};
    std::atomic<Device*> current{nullptr};
    UnitSelection selection(directUnit, bridgedUnit, connected, current);
    const ProbeResult result = selection.StartupProbe();
    // The unit is present but could not be opened, so it does not count as connected and the
    // denial is reported instead.
    EXPECT_EQ(result.connected, 0);
    EXPECT_TRUE(result.accessDenied);
}

int ThreadCount() {
    // Each entry under /proc/self/task is one thread of this process.
    return static_cast<int>(
        QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Threads of Qt's own that end by themselves (idle pool workers) may take a moment to go.
int SettledThreadCount(int expected) {
    // Waiting for the pool first lets queued work finish. The count is then polled every 10 ms for
    // up to 5 s, and the last reading is returned so a failure shows the real number.
    QThreadPool::globalInstance()->waitForDone();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ThreadCount() != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ThreadCount();
}

struct WindowTest : ::testing::Test {
    SimTransport bus;
    SteppingPacer pacer{std::chrono::milliseconds(1000), [this] { bus.Settle(); }};
};

TEST_F(WindowTest, DirectUnitIsFoundPolledAndEverythingStopsWithTheWindow) {
    auto unit = std::make_shared<SimDirectUnit>();
    bus.Plug(unit);
    std::thread([] {}).join();  // a sanitizer's own helper thread starts with the first thread
    // The baseline is taken after that helper thread exists, so the helper is not counted as left
    // over.
    const int threadsBefore = ThreadCount();
    {
        CMFCVANTORIXDlg window(bus, pacer);
        ASSERT_TRUE(window.OnInitDialog());
        EXPECT_EQ(window.currentDevice(), &window.directUnit());
        EXPECT_EQ(window.connected(), 1);
        EXPECT_TRUE(window.initialised());
        EXPECT_EQ(window.compositionBuffer().size(), window.size());
        EXPECT_EQ(window.backgroundBuffer().size(), window.size());

        // The first poll runs without waiting, giving one read request.
        pacer.WaitForHeld(1);
        EXPECT_EQ(unit->ReadRequests(), 1);
        pacer.Step();
        EXPECT_EQ(unit->ReadRequests(), 2) << "once a second";
        EXPECT_NEAR(window.directUnit().inputVoltage, 230.0f, 5.0f);
        // The paint composes without touching the unit.
        const QImage frame = window.grab().toImage();
        EXPECT_FALSE(frame.isNull());
        // Still 2 after the grab.
        EXPECT_EQ(unit->ReadRequests(), 2);
    }
    // Checked after the window's scope has ended and its destructor has run.
    EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore) << "no thread outlives the window";
}

TEST_F(WindowTest, StartsAtTheDesignSizeCentredAndFontsFollowTheHeight) {
    CMFCVANTORIXDlg window(bus, pacer);
    ASSERT_TRUE(window.OnInitDialog());
    // No unit is plugged, so the bridged unit is current and not connected.
    EXPECT_EQ(window.currentDevice(), &window.bridgedUnit());
    EXPECT_EQ(window.connected(), 0);
    const double scale = window.dpiScale();
    // Design size 1240 by 716 times the DPI scale. At scale 1.5 that is 1860 by 1074, and on an
    // available area of 1600 by 900, scaling with the aspect ratio kept brings it to about 1558 by
    // 900.
    QSize expected(static_cast<int>(1240 * scale), static_cast<int>(716 * scale));
    const QRect available = window.screen()->availableGeometry();
    if (expected.width() > available.width() || expected.height() > available.height()) {
        expected = expected.scaled(available.size(), Qt::KeepAspectRatio);  // never larger
    }
    EXPECT_EQ(window.size(), expected);
    EXPECT_TRUE(available.contains(window.geometry()));
    // Centred horizontally to within one pixel, allowing for rounding when the free width is odd.
    EXPECT_LE(std::abs(window.geometry().center().x() - available.center().x()), 1);
    pacer.WaitForHeld(1);
    // The first pass with no unit resets the readings, leaving the first gauge target at zero.
    EXPECT_EQ(window.bridgedUnit().gaugeTarget[0], 0.0f) << "no unit: readings reset once";
}

TEST_F(WindowTest, ResizeRebuildsBuffersFontsAndLayoutAndMinimisingChangesNothing) {
    bus.Plug(std::make_shared<SimDirectUnit>());
    CMFCVANTORIXDlg window(bus, pacer);
    window.OnInitDialog();
    window.show();
    // Text height follows the client height alone, whatever the DPI: 18 px at 716, 9 px at 358.
    struct Step {
        QSize size;
        int mainPixels;
    };
    // Shrinking and then growing back checks that rebuilding works in both directions.
    for (const Step& step : {Step{{1240, 716}, 18}, Step{{620, 358}, 9}, Step{{1240, 716}, 18}}) {
        window.resize(step.size);
        SCOPED_TRACE(step.size.width());
        EXPECT_EQ(window.compositionBuffer().size(), step.size);
        EXPECT_EQ(window.backgroundBuffer().size(), step.size);
        EXPECT_EQ(window.textFonts().main.pixelSize(), step.mainPixels);
        EXPECT_EQ(window.directUnit().clientWidth, step.size.width());
        // The close button's right edge scales with the width: 1238 at 1240 wide, 619 at 620.
        EXPECT_EQ(window.directUnit().closeButton.right, 1238 * step.size.width() / 1240)
            << "the layout follows";
    }
    // Copied so the size after minimising can be compared with the one before.
    const QImage background = window.backgroundBuffer();
    window.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.backgroundBuffer().size(), background.size());
    EXPECT_EQ(window.textFonts().main.pixelSize(), 18);
}

TEST_F(WindowTest, EnterAndEscapeCloseTheWindow) {
    // A fresh window per key, since the key closes it.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        CMFCVANTORIXDlg window(bus, pacer);
        window.OnInitDialog();
        window.show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        EXPECT_FALSE(window.isVisible()) << key;
        // Return accepts and Escape rejects.
        EXPECT_EQ(window.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(BridgeReset, ResetDuringAPollReconnectsTheUnitWithinTwoPolls) {
    struct Case {
        const char* what;
        bool newPath;
        bool arrivalBeforeNextPoll;  // else the chip is back only after one more poll
    };
    const Case cases[] = {
        {"same path, back at once", false, true},
        {"same path, back late", false, false},
        {"new path, back at once", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimTransport bus;
        // Captures bus by reference; bus is declared first, so it outlives the pacer.
        SteppingPacer pacer{std::chrono::milliseconds(1000), [&bus] { bus.Settle(); }};
        // When set, the bridge comes back under a different path after its restart.
        bus.SetNewPathAfterRestart(c.newPath);
        SimBridgedUnit unit;
        unit.supply->SetReadings(SimPowerSupply::Readings{});  // fan at 1100 RPM, no drift
        const std::string firstPath = bus.Plug(unit.bridge);
        SimHotplugSource hotplug(bus);
        CMFCVANTORIXDlg window(bus, pacer);
        window.SetHotplugSource(&hotplug);
        window.OnInitDialog();
        ASSERT_EQ(window.connected(), 1);
        pacer.WaitForHeld(1);
        ASSERT_GT(unit.supply->BulkRequests(), 0);
        // Cleared so the check after reconnecting shows the fan choice was queued again.
        window.bridgedUnit().fanRequest = DeviceHID::kFanNothingToSend;

        // The fan speed read fails: the poll resets the bridge, which leaves the bus and comes
        // back.
        unit.supply->RefuseCommand(0x90, true);
        // This poll's failed fan read makes it reset the bridge.
        pacer.Step();
        ASSERT_EQ(unit.bridge->Resets(), 1);
        // The bus lists the bridge under its old or its new path, as the case requires.
        EXPECT_EQ(bus.Paths().front() == firstPath, !c.newPath);
        unit.supply->RefuseCommand(0x90, false);
        const int bulkAfterReset = unit.supply->BulkRequests();
        int polls = 0;
        if (!c.arrivalBeforeNextPoll) {
            pacer.Step();  // the next poll still meets the old, dead handle
            ++polls;
            // No bulk traffic reached the supply over the dead handle.
            EXPECT_EQ(unit.supply->BulkRequests(), bulkAfterReset);
        }
        QCoreApplication::processEvents();  // the removal and the arrival reach the window
        EXPECT_EQ(window.connected(), 1);
        EXPECT_EQ(window.currentDevice(), &window.bridgedUnit());
        // The handle now names the path the bridge is listed under after its return.
        EXPECT_EQ(window.bridgedUnit().hid.DevicePath(), bus.Paths().front());
        EXPECT_EQ(window.bridgedUnit().fanRequest, DeviceHID::kFanSendAutomatic)
            << "the fan choice goes to the unit again";

        pacer.Step();
        ++polls;
        // Counted from the reset, the unit is read again within at most two polls.
        EXPECT_LE(polls, 2);
        EXPECT_GT(unit.supply->BulkRequests(), bulkAfterReset) << "polled again on the new handle";
        EXPECT_EQ(window.bridgedUnit().fanSpeed.load(), 1100);
        // Back to nothing to send after this poll, so the queued choice went out in it.
        EXPECT_EQ(window.bridgedUnit().fanRequest, DeviceHID::kFanNothingToSend);
        EXPECT_EQ(unit.bridge->Resets(), 1) << "no further reset once back";
    }
}

TEST_F(WindowTest, DeniedAccessIsExplainedOncePerRun) {
    const std::string path = bus.Plug(std::make_shared<SimDirectUnit>());
    bus.SetOpenFailure(path, HidStatus::kAccessDenied);
    int warnings = 0;
    QString text;
    LinkAccessNotice notice;  // the run's, as the application lends it to its windows
    for (int run = 0; run < 2; ++run) {
        CMFCVANTORIXDlg window(bus, pacer);
        window.SetAccessNotice(&notice);
        window.SetWarningSink([&](const QString& message) {
            ++warnings;
            text = message;
        });
        window.OnInitDialog();
    }
    // Both windows share one notice, and only the first explains the denial.
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(text.contains("70-vantorix.rules"));
    EXPECT_TRUE(text.contains("udevadm"));
}

// An installed copy must name the rule that was installed with it, not a path of the machine it
// was built on: here the test program's own folder stands for <prefix>/bin.
TEST(AccessMessage, NamesTheRuleInstalledBesideTheProgram) {
    // Resolved relative to the test binary's folder and cleaned, so no ".." is left in the path
    // the message must contain.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/../lib/udev/rules.d"));
    const QString rule = folder + QStringLiteral("/70-vantorix.rules");
    // Recorded so that only a folder this test made is removed; rmpath also removes empty parent
    // folders.
    const bool madeFolder = !QDir(folder).exists();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(rule);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Read while the rule file exists beside the program.
    const QString installedText = apptext::LinkAccessDenied();
    // Removed before the checks, so a failing check leaves no file behind.
    QFile::remove(rule);
    if (madeFolder) {
        QDir().rmpath(folder);
    }
    EXPECT_TRUE(installedText.contains(QStringLiteral("sudo install -m 644 %1 ").arg(rule)))
        << installedText.toStdString();
    // With the file gone, the message names the VANTORIX_UDEV_RULE path instead.
    EXPECT_TRUE(apptext::LinkAccessDenied().contains(QStringLiteral(VANTORIX_UDEV_RULE)));
}

}  // namespace

namespace {

TEST_F(WindowTest, AUnitHeldByAnotherProgramIsExplainedOnce) {
    const std::string path = bus.Plug(std::make_shared<SimDirectUnit>());
    // value() unwraps the result of Open; holding the handle keeps the unit claimed until it is
    // reset.
    std::unique_ptr<HidDevice> otherProgram = bus.Open(path).value();  // claims it first
    ASSERT_NE(otherProgram, nullptr);
    QStringList warnings;
    CMFCVANTORIXDlg window(bus, pacer);
    window.SetWarningSink([&](const QString& message) { warnings << message; });
    window.OnInitDialog();
    EXPECT_EQ(window.connected(), 0);
    // Exactly one warning, of the held-by-another-program kind.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains("another program"));
    EXPECT_FALSE(warnings.front().contains("udevadm")) << "not the access explanation";

    EXPECT_TRUE(window.OnDeviceArrival()) << "still held: probed again, not explained again";
    EXPECT_EQ(warnings.size(), 1);

    otherProgram.reset();  // the other program lets go; the next arrival finds the unit
    // Once the unit is released, the arrival connects it, still without a new warning.
    EXPECT_TRUE(window.OnDeviceArrival());
    EXPECT_EQ(window.connected(), 1);
    EXPECT_EQ(warnings.size(), 1);
}

}  // namespace

namespace {

TEST_F(WindowTest, ClosesWithinTheBoundWhileTheUnitStallsEveryWrite) {
    SimBridgedUnit unit;
    const std::string path = bus.Plug(unit.bridge);
    auto window = std::make_unique<CMFCVANTORIXDlg>(bus, pacer);
    window->OnInitDialog();
    ASSERT_EQ(window->connected(), 1);
    pacer.WaitForHeld(1);  // one whole poll done

    // The unit stops taking reports: each write blocks for the backend's time-out and fails.
    constexpr auto kWriteTimeout = std::chrono::milliseconds(1000);
    // From now on each write to this path blocks for the time-out and then fails.
    bus.SetWriteStall(path, kWriteTimeout);
    // Release lets the worker run without waiting for Step, so its next write meets the stall.
    pacer.Release();
    // Spins until a write is actually blocked, so the close starts in the middle of it.
    while (bus.StalledWrites(path) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto begin = std::chrono::steady_clock::now();
    window->reject();
    window.reset();
    const auto took = std::chrono::steady_clock::now() - begin;
    // The bound is two write time-outs, so waiting for a second stalled write would already reach
    // it.
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    EXPECT_EQ(bus.StalledWrites(path), 1) << "only the report being written was waited for";
}

}  // namespace

namespace {

// Runs the window's event loop until `done` or `limit` has passed.
template <typename Done>
bool ProcessEventsUntil(Done done, std::chrono::milliseconds limit) {
    // Processes events in 20 ms slices and calls done() once more at the end, so a condition met
    // during the last slice still counts.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

TEST_F(WindowTest, AHandleThatWentStaleWithoutAnEventIsLostAndTakenBack) {
    auto unit = std::make_shared<SimDirectUnit>();
    const std::string path = bus.Plug(unit);
    CMFCVANTORIXDlg window(bus, pacer);
    window.OnInitDialog();
    pacer.WaitForHeld(1);
    ASSERT_EQ(window.connected(), 1);

    // A USB reset behind the program's back, while the unit cannot be opened for a moment.
    bus.MakeStale(path);
    // Reopening now fails too, so the loss cannot be recovered at once.
    bus.SetOpenFailure(path, HidStatus::kFailed);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.directUnit().hid.DeviceGone(); },
                                   std::chrono::seconds(5)))
        << "the failing read is noticed";
    // Called directly instead of waiting for the window's timer.
    window.OnLinkCheck();
    EXPECT_EQ(window.connected(), 0) << "counted as the loss of the unit";
    // This pass sees no unit and resets the readings.
    pacer.Step();
    EXPECT_EQ(window.directUnit().inputVoltage.load(), 0.0f) << "readings reset once";

    // Present again: the timer's next check (one poll period) takes it back, with no event.
    bus.SetOpenFailure(path, HidStatus::kOk);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return window.connected() == 1; }, std::chrono::seconds(3)));
    // The limit is two poll periods plus 200 ms of slack.
    EXPECT_LE(std::chrono::steady_clock::now() - begin,
              2 * PollWorker::kPeriod + std::chrono::milliseconds(200));
    EXPECT_FALSE(window.directUnit().hid.DeviceGone());
    const int requests = unit->ReadRequests();
    pacer.Step();
    EXPECT_GT(unit->ReadRequests(), requests) << "polled again on the new handle";
    EXPECT_NEAR(window.directUnit().inputVoltage.load(), 230.0f, 5.0f);
}

TEST_F(WindowTest, AStaleHandleOfAUnitThatIsStillThereIsReplacedAtTheFirstCheck) {
    auto unit = std::make_shared<SimDirectUnit>();
    const std::string path = bus.Plug(unit);
    CMFCVANTORIXDlg window(bus, pacer);
    window.OnInitDialog();
    pacer.WaitForHeld(1);
    bus.MakeStale(path);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.directUnit().hid.DeviceGone(); },
                                   std::chrono::seconds(5)));
    window.OnLinkCheck();
    // The handle is stale but the unit opens, so the check replaces the handle without counting a
    // loss.
    EXPECT_EQ(window.connected(), 1);
    EXPECT_FALSE(window.directUnit().hid.DeviceGone());
    const int requests = unit->ReadRequests();
    pacer.Step();
    EXPECT_GT(unit->ReadRequests(), requests);
}

}  // namespace
