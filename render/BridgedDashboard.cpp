// The bridged unit's layout and home page: the centre gauge cluster, the four input readouts, the
// output, identity and fan panels along the bottom, hover pictures under the pointer and the
// connection picture. The settings page is in BridgedSettingsPage.cpp.
#include <QImage>
#include <array>
#include <cmath>
#include <optional>

#include "render/DesignSpace.h"
#include "render/FramePainter.h"
#include "render/GaugeCluster.h"
#include "render/Primitives.h"
#include "units/DeviceHID.h"

namespace {

constexpr int kHoverInset = 5;
constexpr int kSettingsPage = 1;

// Gauge cluster, design space.
constexpr int kGaugeCount = 3;
// Radii and pens inner to outer (fan, power, temperature); red above 85 degrees.
constexpr render::GaugeCluster kCluster{
    522, 272, 0x7D505050, {{{67, 17}, {122, 36}, {152, 12}}}, 85};

// Gauge readouts, design space.
constexpr int kGaugeTextX = 519;
constexpr int kFanTextY = 268;
constexpr int kPowerTextY = 380;
constexpr int kScaleStartX = 428;
constexpr int kScaleEndX = 615;
constexpr int kScaleTextY = 405;

constexpr std::uint32_t kReadoutRgb = 0x00CCFF;
constexpr std::uint32_t kPowerRgb = 0xFF6600;
constexpr std::uint32_t kGreenRgb = 0x00FF00;
constexpr std::uint32_t kWhiteRgb = 0xFFFFFF;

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

// This kind's persistent drawing state, shared by all its objects (UI thread only).
std::array<float, kGaugeCount> displayAngle{};
double previousWidth = design::kWidthD;  // the width the knob position was last scaled for

}  // namespace

float DeviceHID::DisplayAngle(int gauge) {
    return displayAngle.at(static_cast<std::size_t>(gauge));
}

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
    if (w > 0.0f && previousWidth > 0.0) {
        knobX =
            static_cast<int>(static_cast<double>(static_cast<float>(knobX) * w) / previousWidth);
        previousWidth = w;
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
}

void DeviceHID::DrawGauges() {
    for (int g = 0; g < kGaugeCount; ++g) {
        displayAngle[g] = render::EaseGaugeAngle(displayAngle[g], gaugeTarget[g].load());
    }
    const int shownTemperature = temperature.load();
    render::DrawGaugeCluster(
        drawContext, kCluster,
        {displayAngle[kFanGauge], displayAngle[kPowerGauge], displayAngle[kTemperatureGauge]},
        shownTemperature, clientWidth, clientHeight, dpiScale);

    const int scaleY = design::Y(kScaleTextY, clientHeight);
    render::DrawNumber(drawContext, design::X(kScaleStartX, clientWidth), scaleY, 0.0f, mediumFont,
                       kGreenRgb, QStringLiteral("°C"), render::kAnchorCentre);
    render::DrawNumber(drawContext, design::X(kScaleEndX, clientWidth), scaleY,
                       static_cast<float>(shownTemperature), mediumFont, kGreenRgb,
                       QStringLiteral("°C"), render::kAnchorCentre);
    const int textX = design::X(kGaugeTextX, clientWidth);
    render::DrawNumber(drawContext, textX, design::Y(kFanTextY, clientHeight),
                       static_cast<float>(fanSpeed.load()), mainFont, kReadoutRgb,
                       QStringLiteral("RPM"), render::kAnchorCentre);
    render::DrawNumber(drawContext, textX, design::Y(kPowerTextY, clientHeight),
                       static_cast<float>(outputPowerShown.load()), largeFont, kPowerRgb,
                       QStringLiteral("W"), render::kAnchorCentre);
}

void DeviceHID::DrawDashboard(int pointerX, int pointerY) {
    // One painter for the whole frame, unless the caller already holds one on this buffer.
    std::optional<FramePainter> frame;
    if (FramePainter::ActiveFor(drawContext) == nullptr) {
        frame.emplace(drawContext);
    }
    if (currentPage == kSettingsPage) {
        DrawSettingsPage();
    } else {
        DrawHomePage(pointerX, pointerY);
    }
}

void DeviceHID::DrawHomePage(int pointerX, int pointerY) {
    DrawGauges();

    const std::array<float, 4> inputs{acInputVoltage.load(), acFrequency.load(),
                                      acInputCurrent.load(), acInputPower.load()};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        render::DrawNumber(drawContext, ringReadoutX, ringReadoutY[i], inputs[i], largeFont,
                           kReadoutRgb, QString(), render::kAnchorRight);
    }

    render::DrawHoverImage(drawContext, closeButton, closeHoverImage, pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(drawContext, minimizeButton, minimizeHoverImage, pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(drawContext, maximizeButton, maximizeHoverImage, pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(drawContext, stripRect, stripHoverImage, pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(drawContext, middlePanelRect, panelFrameImage, pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(drawContext, rightPanelRect, panelFrameImage, pointerX, pointerY,
                           kHoverInset);

    const auto at = [this](int column, int row) {
        const AnchorColumn& c = homeAnchors[column];
        return std::pair{design::X(c.x, clientWidth), design::Y(c.y[row], clientHeight)};
    };
    const auto number = [&](int column, int row, float value, std::uint32_t rgb) {
        const auto [x, y] = at(column, row);
        render::DrawNumber(drawContext, x, y, value, mediumFont, rgb, QString(),
                           render::kAnchorRight);
    };
    const auto label = [&](int column, int row, const QString& text, std::uint32_t rgb) {
        const auto [x, y] = at(column, row);
        render::DrawLabel(drawContext, x, y, mediumFont, rgb, text, render::kAnchorRight);
    };

    for (int rail = 0; rail < bridged::kRailCount; ++rail) {
        number(0, rail, railVoltage[rail].load(), kReadoutRgb);
        number(1, rail, railCurrent[rail].load(), kReadoutRgb);
        number(2, rail, railPower[rail].load(), kReadoutRgb);
    }
    label(3, 0, modelName.Get(), kWhiteRgb);
    label(3, 1, QStringLiteral("钛金牌"), kWhiteRgb);
    number(3, 2, outputPower.load(), kGreenRgb);
    number(3, 3, efficiency.load(), kGreenRgb);
    label(4, 0,
          fanMode == kFanModeAutomatic ? QStringLiteral("智控模式") : QStringLiteral("自定义模式"),
          kGreenRgb);
    number(4, 1, static_cast<float>(fanSpeed.load()), kGreenRgb);
    number(4, 2, hvSideTemperature.load(), kGreenRgb);
    number(4, 3, lvSideTemperature.load(), kGreenRgb);
}

void DeviceHID::DrawStatusPicture(const QImage* image) {
    if (image == nullptr || image->isNull() || statusIconRect.IsEmpty()) {
        return;
    }
    // The hover routine with the rectangle's own corner as the pointer always draws: the picture
    // scaled into the whole rectangle with the smooth settings, as the indicator wants.
    render::DrawHoverImage(drawContext, statusIconRect, image, statusIconRect.left,
                           statusIconRect.top, 0);
}

void DeviceHID::DrawConnected() {
    DrawStatusPicture(connectedImage);
}

void DeviceHID::DrawDisconnected() {
    DrawStatusPicture(disconnectedImage);
}
