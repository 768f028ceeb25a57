// The direct unit's live dashboard over its background picture: a cluster of three arc gauges with
// their readouts in the middle, four ring readouts on the right, five rail readouts along the
// bottom strip, hover pictures under the pointer and the connection status in the corner.
#include <QImage>
#include <array>
#include <cmath>
#include <optional>

#include "render/DesignSpace.h"
#include "render/FramePainter.h"
#include "render/GaugeCluster.h"
#include "render/Primitives.h"
#include "units/Device.h"

namespace {

constexpr int kHoverInset = 5;

// Gauge cluster, design space.
// gaugeTarget order: fan, temperature, output power.
enum Gauge { kFan = 0, kTemperature = 1, kPower = 2, kGaugeCount = 3 };

// Radii and pens inner to outer (fan, power, temperature); red above 65 degrees, the outer
// gauge's full scale.
constexpr render::GaugeCluster kCluster{
    522, 320, 0x20505050, {{{72, 17}, {135, 36}, {162, 12}}}, 65};

// Gauge readouts, design space.
constexpr int kGaugeTextX = 519;
constexpr int kFanTextY = 315;
constexpr int kPowerTextY = 431;
constexpr int kScaleStartX = 428;
constexpr int kScaleEndX = 615;
constexpr int kScaleTextY = 469;

constexpr std::uint32_t kReadoutRgb = 0x00CCFF;
constexpr std::uint32_t kPowerRgb = 0xFF6600;
constexpr std::uint32_t kTemperatureRgb = 0x00FF00;

// Status corner, design space.
constexpr int kStatusShadowX = 1126;
constexpr int kStatusShadowY = 699;
constexpr int kStatusTextX = 1125;
constexpr int kStatusTextY = 698;
constexpr int kStatusDotX = 1113;
constexpr int kStatusDotY = 698;
constexpr int kStatusDotDiameter = 15;
constexpr std::uint32_t kShadowRgb = 0x505050;
constexpr std::uint32_t kStatusTextRgb = 0xB4B4B4;
constexpr std::uint32_t kConnectedDotRgb = 0xDC1450;
constexpr std::uint32_t kDisconnectedDotRgb = 0xB43C3C;

// Layout rectangles, design space.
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

// The rails in the order of the strip readouts, left to right.
constexpr std::array<int, Device::kRailCount> kStripRails{
    Device::kRail12V, Device::kRail5V, Device::kRail3V3, Device::kRail5Vsb, Device::kRailMinus12V};

// This kind's smoothing state, shared by all its objects (UI thread only).
std::array<float, kGaugeCount> displayAngle{};

// One easing step towards the target, a snap once close enough, then the clamp to the sweep.
// A target that is not a number ends at 0, +infinity at the full sweep.

}  // namespace

float Device::DisplayAngle(int gauge) {
    return displayAngle.at(static_cast<std::size_t>(gauge));
}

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
    pageButton = {};  // this kind has no pages
}

void Device::DrawGauges() {
    for (int g = 0; g < kGaugeCount; ++g) {
        displayAngle[g] = render::EaseGaugeAngle(displayAngle[g], gaugeTarget[g].load());
    }
    const int shownTemperature = temperature.load();
    render::DrawGaugeCluster(drawContext, kCluster,
                             {displayAngle[kFan], displayAngle[kPower], displayAngle[kTemperature]},
                             shownTemperature, clientWidth, clientHeight, dpiScale);

    const int textX = design::X(kGaugeTextX, clientWidth);
    render::DrawNumber(drawContext, textX, design::Y(kFanTextY, clientHeight),
                       static_cast<float>(fanSpeed.load()), mainFont, kReadoutRgb,
                       QStringLiteral("RPM"), render::kAnchorCentre);
    render::DrawNumber(drawContext, textX, design::Y(kPowerTextY, clientHeight),
                       static_cast<float>(outputPowerEstimate.load()), largeFont, kPowerRgb,
                       QStringLiteral("W"), render::kAnchorCentre);
    const int scaleY = design::Y(kScaleTextY, clientHeight);
    render::DrawNumber(drawContext, design::X(kScaleStartX, clientWidth), scaleY, 0.0f, mediumFont,
                       kTemperatureRgb, QStringLiteral("°C"), render::kAnchorCentre);
    render::DrawNumber(drawContext, design::X(kScaleEndX, clientWidth), scaleY,
                       static_cast<float>(shownTemperature), mediumFont, kTemperatureRgb,
                       QStringLiteral("°C"), render::kAnchorCentre);
}

void Device::DrawDashboard(int pointerX, int pointerY) {
    // One painter for the whole frame, unless the caller already holds one on this buffer.
    std::optional<FramePainter> frame;
    if (FramePainter::ActiveFor(drawContext) == nullptr) {
        frame.emplace(drawContext);
    }

    DrawGauges();

    for (const Rect& r : ringRect) {
        render::DrawHoverImage(drawContext, r, ringHoverImage, pointerX, pointerY, kHoverInset);
    }
    for (const Rect& r : panelRect) {
        render::DrawHoverImage(drawContext, r, panelHoverImage, pointerX, pointerY, kHoverInset);
    }
    render::DrawHoverImage(drawContext, stripRect, stripHoverImage, pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(drawContext, closeButton, closeHoverImage, pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(drawContext, minimizeButton, minimizeHoverImage, pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(drawContext, maximizeButton, maximizeHoverImage, pointerX, pointerY,
                           kHoverInset);

    const std::array<float, 4> ringValues{energy.load(), inputVoltage.load(), inputCurrent.load(),
                                          inputPower.load()};
    const int ringX = design::X(ringReadoutX, clientWidth);
    for (std::size_t i = 0; i < ringValues.size(); ++i) {
        render::DrawNumber(drawContext, ringX, design::Y(ringReadoutY[i], clientHeight),
                           ringValues[i], mediumFont, kReadoutRgb, QString(),
                           render::kAnchorCentre);
    }
    const int stripY = design::Y(stripReadoutY, clientHeight);
    for (std::size_t i = 0; i < kStripRails.size(); ++i) {
        render::DrawNumber(drawContext, design::X(stripReadoutX[i], clientWidth), stripY,
                           rails[kStripRails[i]].load(), mediumFont, kReadoutRgb, QString(),
                           render::kAnchorCentre);
    }
}

namespace {

void DrawStatus(Device& d, const QString& text, std::uint32_t dotRgb) {
    render::DrawLabel(d.drawContext, design::X(kStatusShadowX, d.clientWidth),
                      design::Y(kStatusShadowY, d.clientHeight), d.smallFont, kShadowRgb, text,
                      render::kAnchorLeft);
    render::DrawLabel(d.drawContext, design::X(kStatusTextX, d.clientWidth),
                      design::Y(kStatusTextY, d.clientHeight), d.smallFont, kStatusTextRgb, text,
                      render::kAnchorLeft);
    render::DrawGradientDot(d.drawContext, design::X(kStatusDotX, d.clientWidth),
                            design::Y(kStatusDotY, d.clientHeight), dotRgb,
                            design::Y(kStatusDotDiameter, d.clientHeight));
}

}  // namespace

void Device::DrawConnected() {
    DrawStatus(*this, QStringLiteral("设备已连接"), kConnectedDotRgb);
}

void Device::DrawDisconnected() {
    DrawStatus(*this, QStringLiteral("设备未连接"), kDisconnectedDotRgb);
}
