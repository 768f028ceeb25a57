// The direct unit's hit regions and hover rectangles for the current client size.
#include <array>

#include "geometry/DesignSpace.h"
#include "units/Device.h"

namespace {

// Design space.
constexpr std::array<Rect, 4> kRingRects{{
    {855, 34, 987, 168},
    {855, 162, 987, 296},
    {855, 292, 987, 426},
    {855, 422, 987, 556},
}};
constexpr std::array<Rect, 4> kPanelRects{{
    {990, 34, 1174, 170},
    {990, 164, 1174, 298},
    {990, 294, 1174, 428},
    {990, 424, 1174, 558},
}};
constexpr Rect kMinimizeButton{1142, 0, 1172, 25};
constexpr Rect kMaximizeButton{1172, 0, 1205, 25};
constexpr Rect kCloseButton{1205, 0, 1238, 25};
constexpr Rect kStripRect{74, 565, 1175, 683};
constexpr Rect kClearButton{1012, 118, 1072, 142};
// Right of the bottom drag strip, which would otherwise take the press.
constexpr Rect kWebLink{936, 688, 1100, 712};

}  // namespace

void Device::Layout() {
    const auto client = [this](const Rect& r) {
        return design::ToClient(r, clientWidth, clientHeight);
    };
    for (std::size_t i = 0; i < kRingRects.size(); ++i) {
        ringRect[i] = client(kRingRects[i]);
        panelRect[i] = client(kPanelRects[i]);
    }
    minimizeButton = client(kMinimizeButton);
    maximizeButton = client(kMaximizeButton);
    closeButton = client(kCloseButton);
    stripRect = client(kStripRect);
    clearButton = client(kClearButton);
    webLinkRect = client(kWebLink);
    pageButton = {};  // this kind has no pages
}
