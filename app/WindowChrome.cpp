#include "app/WindowChrome.h"

#include "geometry/Rect.h"

namespace chrome {

Strip HitTest(int x, int y, int width, int height) {
    const double w = width;
    const double h = height;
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
    return QPoint((clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2);
}

}  // namespace chrome
