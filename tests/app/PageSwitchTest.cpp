// The bridged unit's page buttons: the page and the background under it change together, a press
// never waits for a decode, and a picture that cannot be decoded has one outcome.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/AssetLoader.h"
#include "app/CMFCVANTORIXDlg.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimTransport.h"
#include "support/SteppingPacer.h"

namespace {

constexpr QRgb kHomeColour = 0xFF802020;
constexpr QRgb kSettingsColour = 0xFF208020;

// Stands in for the picture decoder: a solid picture per page, handed out only when the test
// opens the gate, so a test decides when a decode ends.
class GatedDecoder {
  public:
    QImage Decode(int pictureId) {
        ++calls;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
        if (failing_) {
            return {};
        }
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(pictureId == assets::kSettingsBackground ? kSettingsColour : kHomeColour);
        return picture;
    }
    void SetOpen(bool open) {
        std::lock_guard lock(mutex_);
        open_ = open;
        changed_.notify_all();
    }
    void SetFailing(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    std::atomic<int> calls{0};

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    bool failing_ = false;
};

QPoint Centre(const Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Press(QWidget& window, QPoint at) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), window.mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

template <typename Done>
bool ProcessEventsUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

struct PageSwitchTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        bus.Plug(SimBridgedUnit().bridge);
        window = std::make_unique<CMFCVANTORIXDlg>(bus, pacer);
        window->SetPageDecoder([this](int id) { return decoder.Decode(id); });
        window->SetWarningSink([this](const QString& message) { warnings << message; });
        window->OnInitDialog();
        ASSERT_EQ(window->currentDevice(), &window->bridgedUnit());
    }
    void TearDown() override {
        decoder.SetOpen(true);
        window.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    DeviceHID& unit() { return window->bridgedUnit(); }
    void PressPage(int page) { Press(*window, Centre(unit().pageButton[page])); }
    bool PageIs(int page) {
        return ProcessEventsUntil([&] { return unit().currentPage() == page; });
    }
    // The frame as the window composes it: the background's colour must be the page's own, and
    // the page's own drawing over it must be that page's (frames of the two pages differ).
    void ExpectFrameMatchesPage() {
        const QImage frame = window->grab().toImage();
        ASSERT_FALSE(frame.isNull());
        const QRgb expected = unit().currentPage() == 1 ? kSettingsColour : kHomeColour;
        EXPECT_EQ(window->backgroundBuffer().pixel(1, window->height() / 2), expected);
        EXPECT_EQ(frame.pixel(1, window->height() / 2), expected);
        frames[unit().currentPage()] = frame;
    }

    QTemporaryDir config;
    SimTransport bus;
    SteppingPacer pacer{std::chrono::milliseconds(1000), [this] { bus.Settle(); }};
    GatedDecoder decoder;
    QStringList warnings;
    std::unique_ptr<CMFCVANTORIXDlg> window;
    QImage frames[2];
};

TEST_F(PageSwitchTest, ThePageChangesOnlyTogetherWithItsBackground) {
    const QImage homeBackground = window->backgroundBuffer().copy();
    decoder.SetOpen(false);
    PressPage(1);
    for (int i = 0; i < 5; ++i) {  // frames go on while the picture is decoded
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(unit().currentPage(), 0) << "no settings page over the home background";
        EXPECT_EQ(window->backgroundBuffer(), homeBackground);
    }
    decoder.SetOpen(true);
    ASSERT_TRUE(PageIs(1));
    ExpectFrameMatchesPage();

    PressPage(0);
    ASSERT_TRUE(PageIs(0));
    ExpectFrameMatchesPage();
    PressPage(1);
    ASSERT_TRUE(PageIs(1));
    ExpectFrameMatchesPage();
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(PageSwitchTest, PressesDuringADecodeNeverWaitAndTheLastOneWins) {
    decoder.SetOpen(false);
    // Should a press wait for the decode, this opens the gate and the timing below shows it.
    std::thread watchdog([this] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        decoder.SetOpen(true);
    });
    const auto begin = std::chrono::steady_clock::now();
    PressPage(1);
    PressPage(0);  // back to the page shown: the switch under way is dropped
    PressPage(1);
    PressPage(0);
    const auto took = std::chrono::steady_clock::now() - begin;
    watchdog.join();
    EXPECT_LT(took, std::chrono::seconds(1)) << "a press waited for the decode";
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settled) {  // the decode ends and is dropped
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(unit().currentPage(), 0) << "the last press was the page shown";
    EXPECT_EQ(decoder.calls.load(), 1) << "one decode at a time";

    PressPage(1);
    PressPage(0);
    PressPage(1);
    ASSERT_TRUE(PageIs(1));
    ExpectFrameMatchesPage();
}

TEST_F(PageSwitchTest, APictureThatCannotBeDecodedKeepsThePageAndCloses) {
    window->show();
    const QImage homeBackground = window->backgroundBuffer().copy();
    decoder.SetFailing(true);
    PressPage(1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !warnings.isEmpty(); }));
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(unit().currentPage(), 0);
    EXPECT_EQ(window->backgroundBuffer(), homeBackground) << "page and background still agree";
    EXPECT_FALSE(window->isVisible()) << "as any picture that cannot be loaded, it ends the window";
}

}  // namespace
