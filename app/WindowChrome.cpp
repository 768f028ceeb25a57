/*
 * Geometry and flags for a frameless window: hit-testing fractional strips of the client area,
 * cursors, centring the minimised icon, and sizing the window to its DPI-scaled design size within
 * the primary screen.
 */
#include "app/WindowChrome.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "geometry/Rect.h"

namespace chrome {

Strip HitTest(int x, int y, int width, int height) {
    const double w = width;
    const double h = height;
    // The first match wins, so the order of kStrips settles points where strips meet; at a height
    // of 500, the drag strip spans y 5 to 25 and the sizing strip spans 0 to 5.
    for (const StripRect& s : kStrips) {
        const Rect r{static_cast<int>(w * s.left), static_cast<int>(h * s.top),
                     static_cast<int>(w * s.right), static_cast<int>(h * s.bottom)};
        if (r.Contains(x, y)) {
            return s.strip;
        }
    }
    return Strip::kNone;
}

Qt::CursorShape CursorFor(Strip strip) {
    switch (strip) {
        case Strip::kTopSizing:
            return Qt::SizeVerCursor;
        case Strip::kDrag:
        case Strip::kNone:
        default:
            return Qt::ArrowCursor;  // a caption shows the ordinary arrow
    }
}

QPoint MinimisedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    // The +1 rounds an odd difference up: a client 101 wide with an icon 32 wide gives (69+1)/2 =
    // 35.
    return QPoint((clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2);
}

void MakeFrameless(QWidget& window) {
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setAttribute(Qt::WA_NoSystemBackground);
    window.setMouseTracking(true);
}

double ScreenDpiScale(const QWidget& window, double baseDpi) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // A 144-dpi screen over a base of 96 gives 1.5.
    return screen ? screen->logicalDotsPerInch() / baseDpi : 1.0;
}

void PlaceAtStart(QWidget& window, int designWidth, int designHeight, double dpiScale) {
    QSize size(static_cast<int>(designWidth * dpiScale), static_cast<int>(designHeight * dpiScale));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window.resize(size);
        return;
    }
    const QRect available = screen->availableGeometry();
    if (size.width() > available.width() || size.height() > available.height()) {
        // The size shrinks to fit and keeps its aspect ratio: 1200x800 on a 1000x900 area becomes
        // 1000x666.
        size = size.scaled(available.size(), Qt::KeepAspectRatio);
    }
    window.resize(size);
    window.move(available.x() + (available.width() - size.width()) / 2,
                available.y() + (available.height() - size.height()) / 2);
}

}  // namespace chrome
