// The frameless window's own chrome: which strip of the client area moves or sizes the window,
// the cursor over each, and where the icon goes while the window is minimised.
#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

namespace chrome {

enum class Strip {
    kNone,       // an ordinary client press
    kDrag,       // moves the window (system move)
    kTopSizing,  // resizes from the top edge (system resize)
};

// The strips, tested in this order, as fractions of the client size (left, top, right, bottom);
// each edge is the truncated product of the client size and the fraction.
struct StripRect {
    double left, top, right, bottom;
    Strip strip;
};
inline constexpr StripRect kStrips[] = {
    {0.0, 0.01, 0.8, 0.05, Strip::kDrag},      // along the top, below the sizing strip
    {0.0, 0.0, 0.8, 0.01, Strip::kTopSizing},  // the top one percent
    {0.95, 0.1, 1.0, 0.7, Strip::kDrag},       // along the right edge
    {0.05, 0.9, 0.75, 1.0, Strip::kDrag},      // along the bottom
};

// The strip holding client point (x, y) of a client area of width x height pixels.
Strip HitTest(int x, int y, int width, int height);

Qt::CursorShape CursorFor(Strip strip);

// Top-left corner of an icon centred in the client area while minimised.
QPoint MinimisedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight);

// A borderless window whose every pixel the paint draws (no erase, so no flicker), following the
// pointer also with no button down.
void MakeFrameless(QWidget& window);

// The screen's DPI scale for the window (its own screen, else the primary one; 1 without any).
double ScreenDpiScale(const QWidget& window, double baseDpi);

// The window at the design size times the DPI scale, never larger than the screen, centred.
void PlaceAtStart(QWidget& window, int designWidth, int designHeight, double dpiScale);

}  // namespace chrome
