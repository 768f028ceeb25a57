/*
 * Drives the dialog with mouse events sent straight to the window and checks what pointer input
 * does to the shown unit: closing, the fan mode choices and duty slider, the start-with-system
 * switch and its autostart file, the page buttons, and a direct unit's clear button and web link.
 * Each test plugs simulated units into a SimTransport, builds the window over it and calls
 * OnInitDialog. It then presses at the centre of rectangles taken from the unit's own layout, so
 * positions follow whatever size the window took. SetUp points XDG_CONFIG_HOME at a temporary
 * folder so autostart files land there, and TearDown clears it again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <memory>

#include "app/CMFCVANTORIXDlg.h"
#include "platform/AutostartEntry.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimDirectUnit.h"
#include "sim/SimTransport.h"
#include "support/FakeWebLink.h"
#include "support/SteppingPacer.h"

namespace {

// Integer midpoint, truncating: left 10 and right 21 give x 15.
QPoint Centre(const Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The window-local point is also mapped to global coordinates. The changing button is always the
// left one, and `buttons` is the held state after the event. sendEvent delivers synchronously, so
// the handler has run by the time Send returns and a test can check state on the next line.
void Send(QWidget& window, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), window.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}
void Press(QWidget& window, QPoint at) {
    Send(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
// No button is held any more once the left one is released.
void Release(QWidget& window, QPoint at) {
    Send(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
// The default is a hover; tests pass Qt::LeftButton to model a drag.
void Move(QWidget& window, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    Send(window, QEvent::MouseMove, at, buttons);
}

struct PointerInputTest : ::testing::Test {
    void SetUp() override {
        // Asserted before the variable is set, so a folder that could not be made fails the test
        // here rather than in a later write.
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    // Unset so tests run later in the same process do not inherit a path to a folder deleted with
    // the fixture.
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    // A window over a bridged unit, showing its settings page.
    std::unique_ptr<CMFCVANTORIXDlg> BridgedWindow(int page) {
        // Plugged before the window exists so OnInitDialog's probe finds it.
        bus.Plug(SimBridgedUnit().bridge);
        auto window = std::make_unique<CMFCVANTORIXDlg>(bus, pacer);
        window->SetAutostartEntry(&autostart);
        window->OnInitDialog();
        // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
        // returning void.
        EXPECT_EQ(window->currentDevice(), &window->bridgedUnit());
        window->bridgedUnit().ShowPage(page);
        return window;
    }

    QTemporaryDir config;
    SimTransport bus;
    // One-second pause period; the callback handed to the pacer settles the bus.
    SteppingPacer pacer{std::chrono::milliseconds(1000), [this] { bus.Settle(); }};
    // Built with the program path; Exists reports whether its file is present under the temporary
    // config folder.
    AutostartEntry autostart{QStringLiteral("/opt/vantorix/MFCVANTORIX")};
};

TEST_F(PointerInputTest, CloseButtonEndsTheProgram) {
    bus.Plug(std::make_shared<SimDirectUnit>());
    CMFCVANTORIXDlg window(bus, pacer);
    window.OnInitDialog();
    window.show();
    ASSERT_EQ(window.currentDevice(), &window.directUnit());
    const Rect close = window.directUnit().closeButton;
    ASSERT_FALSE(close.IsEmpty());
    Press(window, Centre(close));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(PointerInputTest, FanChoicesAndSwitchDoNothingOnTheHomePage) {
    auto window = BridgedWindow(0);
    DeviceHID& unit = window->bridgedUnit();
    // Cleared so that any request a press queued would show up below.
    unit.fanRequest = 0;
    const int startState = unit.startWithSystem();
    // The home page's layout has the same regions; they are live only on the settings page.
    for (const Rect& r : {unit.customChoiceRect, unit.autoChoiceRect, unit.startToggleRect}) {
        ASSERT_FALSE(r.IsEmpty());
        Press(*window, Centre(r));
        Release(*window, Centre(r));
    }
    EXPECT_EQ(unit.fanMode(), DeviceHID::kFanModeAutomatic);
    EXPECT_EQ(unit.fanRequest.load(), 0);
    EXPECT_EQ(unit.startWithSystem(), startState);
}

TEST_F(PointerInputTest, KnobDragsOnlyInCustomModeAndStaysOnTheTrack) {
    auto window = BridgedWindow(1);
    DeviceHID& unit = window->bridgedUnit();
    // The knob's current x on the track's line.
    const QPoint knob(unit.knobX(), unit.trackY);

    Press(*window, knob);  // automatic mode: no drag
    // sliderDrag reads 2 when no drag is under way and 1 during one, as the checks after the later
    // press and release show.
    EXPECT_EQ(window->sliderDrag(), 2);
    Release(*window, knob);

    // Choosing custom switches the mode and queues a send of the current duty at once, before the
    // release.
    Press(*window, Centre(unit.customChoiceRect));
    EXPECT_EQ(unit.fanMode(), DeviceHID::kFanModeCustom);
    EXPECT_EQ(unit.fanRequest.load(), DeviceHID::kFanSendCustomDuty);
    Release(*window, Centre(unit.customChoiceRect));

    Press(*window, knob);
    ASSERT_EQ(window->sliderDrag(), 1);
    // Far past the right edge the knob stops at trackRect.right; the next move, 50 px left of the
    // window, stops it at trackRect.left.
    Move(*window, {window->width() + 50, unit.trackY}, Qt::LeftButton);
    EXPECT_EQ(unit.knobX(), unit.trackRect.right);
    Move(*window, {-50, unit.trackY}, Qt::LeftButton);
    EXPECT_EQ(unit.knobX(), unit.trackRect.left);
    const int middle = (unit.trackRect.left + unit.trackRect.right) / 2;
    // y 5 lies well off the track, yet the knob follows the x alone.
    Move(*window, {middle, 5}, Qt::LeftButton);
    EXPECT_EQ(unit.knobX(), middle) << "while dragging, only x matters";

    // Cleared so only a send queued by the release shows.
    unit.fanRequest = 0;
    Release(*window, {middle, 5});
    EXPECT_EQ(window->sliderDrag(), 2);
    EXPECT_EQ(unit.fanRequest.load(), DeviceHID::kFanSendCustomDuty) << "the end of a drag sends";

    // Choosing custom again sends the duty again; automatic hands the fan back.
    unit.fanRequest = 0;
    Press(*window, Centre(unit.customChoiceRect));
    EXPECT_EQ(unit.fanRequest.load(), DeviceHID::kFanSendCustomDuty);
    Press(*window, Centre(unit.autoChoiceRect));
    EXPECT_EQ(unit.fanMode(), DeviceHID::kFanModeAutomatic);
    EXPECT_EQ(unit.fanRequest.load(), DeviceHID::kFanSendAutomatic);
}

TEST_F(PointerInputTest, StartSwitchWritesAndRemovesTheAutostartEntry) {
    auto window = BridgedWindow(1);
    DeviceHID& unit = window->bridgedUnit();
    // A fresh temporary config folder holds no entry, so the switch starts off.
    ASSERT_EQ(unit.startWithSystem(), kStartWithSystemOff) << "no entry at start: off";
    Press(*window, Centre(unit.startToggleRect));
    EXPECT_EQ(unit.startWithSystem(), kStartWithSystemOn);
    EXPECT_TRUE(autostart.Exists());
    Press(*window, Centre(unit.startToggleRect));
    EXPECT_EQ(unit.startWithSystem(), kStartWithSystemOff);
    EXPECT_FALSE(autostart.Exists());
}

TEST_F(PointerInputTest, AStartSwitchThatCannotBeWrittenShowsWhatIsOnDiskAndSaysWhy) {
    {
        QFile blocker(config.path() + QStringLiteral("/autostart"));  // the folder cannot be made
        // The file only needs to exist; leaving the block closes it before the window is built.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    auto window = BridgedWindow(1);
    QStringList warnings;
    // Captures each warning instead of showing it, so the test can count and read them.
    window->SetWarningSink([&](const QString& message) { warnings << message; });
    DeviceHID& unit = window->bridgedUnit();
    Press(*window, Centre(unit.startToggleRect));
    EXPECT_EQ(unit.startWithSystem(), kStartWithSystemOff) << "the entry was not written";
    ASSERT_EQ(warnings.size(), 1);
    // The reason follows the blocked path and a colon.
    EXPECT_TRUE(warnings.front().contains(config.path() + QStringLiteral("/autostart: ")))
        << warnings.front().toStdString();
}

TEST_F(PointerInputTest, PageButtonsSwitchPages) {
    auto window = BridgedWindow(0);
    DeviceHID& unit = window->bridgedUnit();
    ASSERT_EQ(unit.hasPages, 1);
    // The page changes once its background is decoded, on the window's own timer.
    const auto pageBecomes = [&](int page) {
        // Spins the event loop in 10 ms slices for up to 5 s and returns whether the page was
        // reached, so a page that never changes fails the check instead of hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (unit.currentPage() != page && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return unit.currentPage() == page;
    };
    Press(*window, Centre(unit.pageButton[1]));
    EXPECT_TRUE(pageBecomes(1));
    Press(*window, Centre(unit.pageButton[0]));
    EXPECT_TRUE(pageBecomes(0));
}

TEST_F(PointerInputTest, DirectUnitsClearButtonAndWebLink) {
    auto unit = std::make_shared<SimDirectUnit>();
    bus.Plug(unit);
    FakeWebLink web;
    int warnings = 0;
    CMFCVANTORIXDlg window(bus, pacer);
    window.SetWebLink(&web);
    window.SetWarningSink([&](const QString&) { ++warnings; });
    window.OnInitDialog();
    const float w = static_cast<float>(window.width());
    const float h = static_cast<float>(window.height());
    // Design coordinates in the 1240 by 716 layout, scaled to the window: at 620 by 358 the point
    // becomes (521, 65).
    const QPoint clear(static_cast<int>(1042 * w / 1240), static_cast<int>(130 * h / 716));
    Press(window, clear);
    // The press only marks the clear as requested; the unit is untouched until the worker's next
    // poll.
    EXPECT_TRUE(window.directUnit().ClearRequested());
    // Waits until the worker has done its first poll and is held in its pause.
    pacer.WaitForHeld(1);
    pacer.Step();  // the next poll sends the clear
    EXPECT_FALSE(window.directUnit().ClearRequested());
    // The simulated unit's energy counter is back near zero once the clear went out.
    EXPECT_LT(unit->Current().energy, 0.01);

    // Scaled the same way as the clear point, from (1000, 700) in the design layout.
    const QPoint site(static_cast<int>(1000 * w / 1240), static_cast<int>(700 * h / 716));
    Press(window, site);
    ASSERT_EQ(web.opened.size(), 1);
    EXPECT_EQ(web.opened[0].scheme(), "https");
    EXPECT_EQ(warnings, 0);
    // The fake now reports failure to open the link.
    web.succeed = false;
    Press(window, site);
    EXPECT_EQ(warnings, 1) << "a link that cannot be opened says so";
}

}  // namespace
