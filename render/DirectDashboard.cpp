// The direct unit's live dashboard over its background picture: a cluster of three arc gauges with
// their readouts in the middle, four ring readouts on the right, five rail readouts along the
// bottom strip, hover pictures under the pointer and the connection status in the corner.
#include <QImage>
#include <array>
#include <cmath>

#include "geometry/DesignSpace.h"
#include "render/BackgroundPart.h"
#include "render/DirectDashboard.h"
#include "render/FramePainter.h"
#include "render/GaugeCluster.h"
#include "render/Primitives.h"

namespace {

constexpr int kHoverInset = 5;

// Gauge cluster, design space.
constexpr int kFan = Device::kFanGauge;
constexpr int kTemperature = Device::kTemperatureGauge;
constexpr int kPower = Device::kPowerGauge;
constexpr int kGaugeCount = Device::kGaugeCount;

// Radii and pens inner to outer (fan, power, temperature); red above 65 degrees, the outer
// gauge's full scale.
// Readouts: fan and power on x 519 at y 315 and 431, the scale's ends at x 428 and 615, y 469.
constexpr render::GaugeCluster kCluster{
    522, 320, 0x20505050, {{{72, 17}, {135, 36}, {162, 12}}}, 65, {519, 315, 431, 428, 615, 469}};

constexpr std::uint32_t kReadoutRgb = 0x00CCFF;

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

// The rails in the order of the strip readouts, left to right.
constexpr std::array<int, Device::kRailCount> kStripRails{
    Device::kRail12V, Device::kRail5V, Device::kRail3V3, Device::kRail5Vsb, Device::kRailMinus12V};

}  // namespace

render::DirectDashboard::DirectDashboard(const Device& device) : d_(device) {}

float render::DirectDashboard::DisplayAngle(int gauge) const {
    return displayAngle_.at(static_cast<std::size_t>(gauge));
}

void render::DirectDashboard::DrawBackground(QPainter& painter, const Rect& client,
                                             const Rect& area) {
    render::DrawBackgroundPart(painter, d_.backgroundImage(), client, area);
}

void render::DirectDashboard::DrawGauges(const Canvas& canvas) {
    for (int g = 0; g < kGaugeCount; ++g) {
        displayAngle_[g] = render::EaseGaugeAngle(displayAngle_[g], d_.gaugeTarget[g].load());
    }
    render::DrawGaugeCluster(
        canvas, kCluster, {displayAngle_[kFan], displayAngle_[kPower], displayAngle_[kTemperature]},
        {static_cast<float>(d_.fanSpeed.load()), static_cast<float>(d_.outputPowerEstimate.load()),
         d_.temperature.load()},
        {d_.mainFont(), d_.largeFont(), d_.mediumFont()}, d_.clientWidth, d_.clientHeight,
        d_.dpiScale);
}

void render::DirectDashboard::DrawDashboard(const Canvas& given, int pointerX, int pointerY) {
    // One painter for the whole frame, unless the canvas brings one or records.
    const FramePainter frame(given);
    const Canvas& canvas = frame.canvas();

    DrawGauges(canvas);

    for (const Rect& r : d_.ringRect) {
        render::DrawHoverImage(canvas, r, d_.ringHoverImage(), pointerX, pointerY, kHoverInset);
    }
    for (const Rect& r : d_.panelRect) {
        render::DrawHoverImage(canvas, r, d_.panelHoverImage(), pointerX, pointerY, kHoverInset);
    }
    render::DrawHoverImage(canvas, d_.stripRect, d_.stripHoverImage(), pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(canvas, d_.closeButton, d_.closeHoverImage(), pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(canvas, d_.minimizeButton, d_.minimizeHoverImage(), pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(canvas, d_.maximizeButton, d_.maximizeHoverImage(), pointerX, pointerY,
                           kHoverInset);

    const std::array<float, 4> ringValues{d_.energy.load(), d_.inputVoltage.load(),
                                          d_.inputCurrent.load(), d_.inputPower.load()};
    const int ringX = design::X(d_.ringReadoutX, d_.clientWidth);
    for (std::size_t i = 0; i < ringValues.size(); ++i) {
        render::DrawNumber(canvas, ringX, design::Y(d_.ringReadoutY[i], d_.clientHeight),
                           ringValues[i], d_.mediumFont(), kReadoutRgb, QString(),
                           render::kAnchorCentre);
    }
    const int stripY = design::Y(d_.stripReadoutY, d_.clientHeight);
    for (std::size_t i = 0; i < kStripRails.size(); ++i) {
        render::DrawNumber(canvas, design::X(d_.stripReadoutX[i], d_.clientWidth), stripY,
                           d_.rails[kStripRails[i]].load(), d_.mediumFont(), kReadoutRgb, QString(),
                           render::kAnchorCentre);
    }
}

namespace {

void DrawStatus(const render::Canvas& canvas, const Device& d, const QString& text,
                std::uint32_t dotRgb) {
    render::DrawLabel(canvas, design::X(kStatusShadowX, d.clientWidth),
                      design::Y(kStatusShadowY, d.clientHeight), d.smallFont(), kShadowRgb, text,
                      render::kAnchorLeft);
    render::DrawLabel(canvas, design::X(kStatusTextX, d.clientWidth),
                      design::Y(kStatusTextY, d.clientHeight), d.smallFont(), kStatusTextRgb, text,
                      render::kAnchorLeft);
    render::DrawGradientDot(canvas, design::X(kStatusDotX, d.clientWidth),
                            design::Y(kStatusDotY, d.clientHeight), dotRgb,
                            design::Y(kStatusDotDiameter, d.clientHeight));
}

}  // namespace

void render::DirectDashboard::DrawConnected(const Canvas& canvas) {
    DrawStatus(canvas, d_, QStringLiteral("设备已连接"), kConnectedDotRgb);
}

void render::DirectDashboard::DrawDisconnected(const Canvas& canvas) {
    DrawStatus(canvas, d_, QStringLiteral("设备未连接"), kDisconnectedDotRgb);
}
