// The bridged unit's layout and home page: the centre gauge cluster, the four input readouts, the
// output, identity and fan panels along the bottom, hover pictures under the pointer and the
// connection picture. The settings page is in BridgedSettingsPage.cpp.
#include <QImage>
#include <array>
#include <cmath>

#include "geometry/DesignSpace.h"
#include "render/BackgroundPart.h"
#include "render/BridgedDashboard.h"
#include "render/FramePainter.h"
#include "render/GaugeCluster.h"
#include "render/Primitives.h"

namespace {

constexpr int kHoverInset = 5;

// Gauge cluster, design space.
// Radii and pens inner to outer (fan, power, temperature); red above 85 degrees.
// Readouts: fan and power on x 519 at y 268 and 380, the scale's ends at x 428 and 615, y 405.
constexpr render::GaugeCluster kCluster{
    522, 272, 0x7D505050, {{{67, 17}, {122, 36}, {152, 12}}}, 85, {519, 268, 380, 428, 615, 405}};

constexpr std::uint32_t kReadoutRgb = 0x00CCFF;
constexpr std::uint32_t kGreenRgb = 0x00FF00;
constexpr std::uint32_t kWhiteRgb = 0xFFFFFF;

}  // namespace

render::BridgedDashboard::BridgedDashboard(const DeviceHID& unit) : d_(unit) {}

float render::BridgedDashboard::DisplayAngle(int gauge) const {
    return displayAngle_.at(static_cast<std::size_t>(gauge));
}

void render::BridgedDashboard::DrawBackground(QPainter& painter, const Rect& client,
                                              const Rect& area) {
    render::DrawBackgroundPart(painter, d_.backgroundImage(), client, area);
}

void render::BridgedDashboard::DrawGauges(const Canvas& canvas) {
    for (int g = 0; g < DeviceHID::kGaugeCount; ++g) {
        displayAngle_[g] = render::EaseGaugeAngle(displayAngle_[g], d_.gaugeTarget[g].load());
    }
    render::DrawGaugeCluster(
        canvas, kCluster,
        {displayAngle_[DeviceHID::kFanGauge], displayAngle_[DeviceHID::kPowerGauge],
         displayAngle_[DeviceHID::kTemperatureGauge]},
        {static_cast<float>(d_.fanSpeed.load()), static_cast<float>(d_.outputPowerShown.load()),
         d_.temperature.load()},
        {d_.mainFont(), d_.largeFont(), d_.mediumFont()}, d_.clientWidth, d_.clientHeight,
        d_.dpiScale);
}

void render::BridgedDashboard::DrawDashboard(const Canvas& given, int pointerX, int pointerY) {
    // One painter for the whole frame, unless the canvas brings one or records.
    const FramePainter frame(given);
    if (d_.currentPage() == kSettingsPage) {
        DrawSettingsPage(frame.canvas());
    } else {
        DrawHomePage(frame.canvas(), pointerX, pointerY);
    }
}

void render::BridgedDashboard::DrawHomePage(const Canvas& canvas, int pointerX, int pointerY) {
    DrawGauges(canvas);

    const std::array<float, 4> inputs{d_.acInputVoltage.load(), d_.acFrequency.load(),
                                      d_.acInputCurrent.load(), d_.acInputPower.load()};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        render::DrawNumber(canvas, d_.ringReadoutX, d_.ringReadoutY[i], inputs[i], d_.largeFont(),
                           kReadoutRgb, QString(), render::kAnchorRight);
    }

    render::DrawHoverImage(canvas, d_.closeButton, d_.closeHoverImage(), pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(canvas, d_.minimizeButton, d_.minimizeHoverImage(), pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(canvas, d_.maximizeButton, d_.maximizeHoverImage(), pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(canvas, d_.stripRect, d_.stripHoverImage(), pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(canvas, d_.middlePanelRect, d_.panelFrameImage(), pointerX, pointerY,
                           kHoverInset);
    render::DrawHoverImage(canvas, d_.rightPanelRect, d_.panelFrameImage(), pointerX, pointerY,
                           kHoverInset);

    const auto at = [this](int column, int row) {
        const DeviceHID::AnchorColumn& c = d_.homeAnchors[column];
        return std::pair{design::X(c.x, d_.clientWidth), design::Y(c.y[row], d_.clientHeight)};
    };
    const auto number = [&](int column, int row, float value, std::uint32_t rgb) {
        const auto [x, y] = at(column, row);
        render::DrawNumber(canvas, x, y, value, d_.mediumFont(), rgb, QString(),
                           render::kAnchorRight);
    };
    const auto label = [&](int column, int row, const QString& text, std::uint32_t rgb) {
        const auto [x, y] = at(column, row);
        render::DrawLabel(canvas, x, y, d_.mediumFont(), rgb, text, render::kAnchorRight);
    };

    for (int rail = 0; rail < bridged::kRailCount; ++rail) {
        number(0, rail, d_.railVoltage[rail].load(), kReadoutRgb);
        number(1, rail, d_.railCurrent[rail].load(), kReadoutRgb);
        number(2, rail, d_.railPower[rail].load(), kReadoutRgb);
    }
    label(3, 0, d_.modelName.Get(), kWhiteRgb);
    label(3, 1, QStringLiteral("钛金牌"), kWhiteRgb);
    number(3, 2, d_.outputPower.load(), kGreenRgb);
    number(3, 3, d_.efficiency.load(), kGreenRgb);
    label(4, 0,
          d_.fanMode() == DeviceHID::kFanModeAutomatic ? QStringLiteral("智控模式")
                                                       : QStringLiteral("自定义模式"),
          kGreenRgb);
    number(4, 1, static_cast<float>(d_.fanSpeed.load()), kGreenRgb);
    number(4, 2, d_.hvSideTemperature.load(), kGreenRgb);
    number(4, 3, d_.lvSideTemperature.load(), kGreenRgb);
}

void render::BridgedDashboard::DrawStatusPicture(const Canvas& canvas, const QImage* image) {
    if (image == nullptr || image->isNull() || d_.statusIconRect.IsEmpty()) {
        return;
    }
    // The hover routine with the rectangle's own corner as the pointer always draws: the picture
    // scaled into the whole rectangle with the smooth settings, as the indicator wants.
    render::DrawHoverImage(canvas, d_.statusIconRect, image, d_.statusIconRect.left,
                           d_.statusIconRect.top, 0);
}

void render::BridgedDashboard::DrawConnected(const Canvas& canvas) {
    DrawStatusPicture(canvas, d_.connectedImage());
}

void render::BridgedDashboard::DrawDisconnected(const Canvas& canvas) {
    DrawStatusPicture(canvas, d_.disconnectedImage());
}
