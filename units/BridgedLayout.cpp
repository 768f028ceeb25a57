// The bridged unit's layout for the current client size: hit regions, the settings page's slider
// and choices, the input readouts and the identity texts' anchors.
#include <array>

#include "geometry/DesignSpace.h"
#include "units/DeviceHID.h"

namespace {

// Input readouts, design space: right edges and rows.
constexpr int kInputReadoutX = 1000;
constexpr std::array<int, 4> kInputReadoutY{103, 217, 331, 445};

// Layout rectangles, design space.
constexpr Rect kMinimizeButton{1137, 5, 1167, 35};
constexpr Rect kMaximizeButton{1167, 5, 1201, 35};
constexpr Rect kCloseButton{1201, 5, 1231, 35};
constexpr Rect kStatusIconRect{10, 619, 35, 639};
constexpr Rect kHomePageButton{12, 156, 39, 182};
constexpr Rect kSettingsPageButton{12, 238, 39, 271};
constexpr Rect kStripRect{108, 515, 623, 695};
constexpr Rect kMiddlePanelRect{636, 515, 889, 691};
constexpr Rect kRightPanelRect{902, 515, 1154, 691};
constexpr Rect kTrackRect{200, 264, 1055, 301};
constexpr Rect kTrackHitRect{190, 254, 1065, 311};
constexpr Rect kAutoChoiceRect{176, 173, 230, 189};
constexpr Rect kCustomChoiceRect{176, 208, 242, 232};
constexpr Rect kStartToggleRect{1000, 473, 1050, 495};
constexpr Rect kUpdateButtonRect{960, 540, 1050, 566};

// Settings-page scalars, design space.
constexpr int kTrackLeft = 200;
constexpr int kTrackY = 286;
constexpr int kTrackThickness = 14;  // scaled with the width, like the track's length
constexpr double kTrackLength = 855.0;
constexpr int kAutoDotX = 187;
constexpr int kAutoDotY = 187;
constexpr int kCustomDotY = 223;
constexpr int kFanSpeedTextX = 325;
constexpr int kDutyTextX = 465;
constexpr int kFanValuesY = 222;

// Left ends of the settings page's identity texts, design space; some sit on half pixels.
struct DesignPoint {
    int x;
    double y;
};
constexpr std::array<DesignPoint, DeviceHID::kSettingsTexts> kSettingsAnchors{{
    {270, 479.5},
    {270, 511.5},
    {294, 543},
    {294, 575.5},
    {274, 607},
    {592, 479.5},
    {592, 511.5},
    {592, 543},
    {592, 575.5},
    {946, 512},
}};

}  // namespace

void DeviceHID::Layout() {
    const float w = clientWidth;
    const float h = clientHeight;
    hasPages = 1;

    ringReadoutX = design::X(kInputReadoutX, w);
    for (std::size_t i = 0; i < kInputReadoutY.size(); ++i) {
        ringReadoutY[i] = design::Y(kInputReadoutY[i], h);
    }

    trackLeft = design::X(kTrackLeft, w);
    // The knob keeps its place on the track when the width changes. A zero width (never sent by
    // the window) would lose the position for good, so it leaves the knob alone.
    if (w > 0.0f && layoutWidth_ > 0.0) {
        knobX_ =
            static_cast<int>(static_cast<double>(static_cast<float>(knobX_) * w) / layoutWidth_);
        layoutWidth_ = w;
    }
    trackY = design::Y(kTrackY, h);
    trackThickness = design::X(kTrackThickness, w);
    trackLength = kTrackLength * static_cast<double>(w) / design::kWidthD;
    autoDotX = design::X(kAutoDotX, w);
    autoDotY = design::Y(kAutoDotY, h);
    customDotY = design::Y(kCustomDotY, h);
    fanSpeedTextX = design::X(kFanSpeedTextX, w);
    dutyTextX = design::X(kDutyTextX, w);
    fanTextY = design::Y(kFanValuesY, h);

    const auto client = [w, h](const Rect& r) { return design::ToClient(r, w, h); };
    minimizeButton = client(kMinimizeButton);
    maximizeButton = client(kMaximizeButton);
    closeButton = client(kCloseButton);
    statusIconRect = client(kStatusIconRect);
    pageButton[0] = client(kHomePageButton);
    pageButton[1] = client(kSettingsPageButton);
    stripRect = client(kStripRect);
    middlePanelRect = client(kMiddlePanelRect);
    rightPanelRect = client(kRightPanelRect);
    trackRect = client(kTrackRect);
    trackHitRect = client(kTrackHitRect);
    autoChoiceRect = client(kAutoChoiceRect);
    customChoiceRect = client(kCustomChoiceRect);
    startToggleRect = client(kStartToggleRect);
    updateButtonRect = client(kUpdateButtonRect);

    for (std::size_t i = 0; i < kSettingsAnchors.size(); ++i) {
        settingsAnchors[i] =
            Point{design::X(kSettingsAnchors[i].x, w), design::YFine(kSettingsAnchors[i].y, h)};
    }

    FollowKnob();  // the knob moved with the width; the track may have changed
}
