// The settings page's update button: a left-button release over it runs the update check, on
// either page of the bridged unit; elsewhere, or with the direct unit shown, nothing happens. The
// test program carries no version note, so the check stops at its first message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/CMFCVANTORIXDlg.h"
#include "platform/AutostartEntry.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimTransport.h"
#include "support/SteppingPacer.h"

namespace {

void Release(QWidget& window, QPoint at) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), window.mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

// Releases at `at` and returns the texts of the message boxes that came up meanwhile (each one
// is answered at once).
QStringList BoxesAfterRelease(QWidget& window, QPoint at) {
    QStringList texts;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    answer.start(20);
    Release(window, at);
    return texts;
}

struct UpdateButtonTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    QTemporaryDir config;
    SimTransport bus;
    SteppingPacer pacer{std::chrono::milliseconds(1000), [this] { bus.Settle(); }};
    AutostartEntry autostart{QStringLiteral("/opt/vantorix/MFCVANTORIX")};
};

}  // namespace

TEST_F(UpdateButtonTest, ReleaseOverTheButtonRunsTheCheckOnEitherPage) {
    bus.Plug(SimBridgedUnit().bridge);
    CMFCVANTORIXDlg window(bus, pacer);
    window.SetAutostartEntry(&autostart);
    window.OnInitDialog();
    ASSERT_EQ(window.currentDevice(), &window.bridgedUnit());
    const Rect button = window.bridgedUnit().updateButtonRect;
    ASSERT_FALSE(button.IsEmpty());
    const QPoint centre((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    for (const int page : {1, 0}) {
        SCOPED_TRACE(page);
        window.bridgedUnit().ShowPage(page);
        EXPECT_EQ(BoxesAfterRelease(window, centre),
                  QStringList{QStringLiteral("获取本地版本失败！")});
        EXPECT_TRUE(BoxesAfterRelease(window, {button.left - 1, centre.y()}).isEmpty());
        EXPECT_TRUE(BoxesAfterRelease(window, {centre.x(), button.bottom}).isEmpty());
    }
}
