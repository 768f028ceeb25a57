// The bridged unit's settings page: the start-with-system switch, the update button, the fan mode,
// the duty slider and the unit's identity, over the page's background picture. Drawing the page
// also turns the knob's position into the duty the next poll sends.
#include <QImage>
#include <cmath>

#include "render/BridgedDashboard.h"
#include "render/Primitives.h"

namespace {

constexpr std::uint32_t kAccentRgb = 0x00CCFF;
constexpr std::uint32_t kWhiteRgb = 0xFFFFFF;
constexpr double kModeDotRatio = 0.7;  // the mode dot against the track's thickness

// Identity texts, in settingsAnchors order.
enum SettingsText {
    kModelText,
    kCertificationText,
    kRatedInputCurrentText,
    kRatedOutputCurrentText,
    kSerialText,
    kRatedOutputPowerText,
    kInputRangeText,
    kWarrantyText,
    kFirmwareText,
    kSoftwareVersionText,
};

}  // namespace

void render::BridgedDashboard::DrawSettingsPage(const Canvas& canvas) {
    // The switch and the button are drawn scaled into their rectangles; the hover routine with
    // the rectangle's own corner as the pointer always draws.
    const auto picture = [this, &canvas](const Rect& r, const QImage* image) {
        if (!r.IsEmpty()) {
            render::DrawHoverImage(canvas, r, image, r.left, r.top, 0);
        }
    };
    picture(d_.startToggleRect,
            d_.startWithSystem() == kStartWithSystemOff ? d_.toggleOffImage() : d_.toggleOnImage());
    picture(d_.updateButtonRect, d_.updateButtonState() == kHoverOff ? d_.updateButtonImage()
                                                                     : d_.updateButtonHoverImage());

    const int dotDiameter =
        static_cast<int>(static_cast<double>(d_.trackThickness) * kModeDotRatio);
    render::FillDot(canvas, kAccentRgb, d_.autoDotX,
                    d_.fanMode() == DeviceHID::kFanModeAutomatic ? d_.autoDotY : d_.customDotY,
                    dotDiameter);

    const int half = d_.trackThickness / 2;
    render::FillDot(canvas, kAccentRgb, d_.trackLeft, d_.trackY, d_.trackThickness);
    render::FillRect(canvas, d_.trackLeft, d_.trackY - half, d_.knobX(), d_.trackY + half,
                     kAccentRgb);
    render::DrawKnob(canvas, kAccentRgb, d_.knobX(), d_.trackY, 2 * d_.trackThickness);

    const auto label = [this, &canvas](SettingsText i, const QString& text, std::uint32_t rgb) {
        render::DrawLabel(canvas, d_.settingsAnchors[i].x, d_.settingsAnchors[i].y, d_.mediumFont(),
                          rgb, text, render::kAnchorLeft);
    };
    const auto number = [this, &canvas](SettingsText i, float value, const QString& unit) {
        render::DrawNumber(canvas, d_.settingsAnchors[i].x, d_.settingsAnchors[i].y, value,
                           d_.mediumFont(), kAccentRgb, unit, render::kAnchorLeft);
    };
    label(kModelText, d_.modelName.Get(), kAccentRgb);
    label(kCertificationText, QStringLiteral("钛金牌"), kAccentRgb);
    number(kRatedInputCurrentText, d_.ratedInputCurrent.load(), QStringLiteral("A"));
    number(kRatedOutputCurrentText, d_.ratedOutputCurrent.load(), QStringLiteral("A"));
    label(kSerialText, d_.serialText.Get(), kAccentRgb);
    number(kRatedOutputPowerText, d_.ratedOutputPower.load(), QStringLiteral("W"));
    label(kInputRangeText, QStringLiteral("100-240V"), kAccentRgb);
    label(kWarrantyText, QStringLiteral("10年"), kAccentRgb);
    label(kFirmwareText, d_.firmwareVersionText.Get(), kWhiteRgb);
    label(kSoftwareVersionText, QStringLiteral("26.0430.0001"), kWhiteRgb);

    render::DrawNumber(canvas, d_.fanSpeedTextX, d_.fanTextY,
                       static_cast<float>(d_.fanSpeed.load()), d_.mediumFont(), kAccentRgb,
                       QString(), render::kAnchorRight);
    render::DrawNumber(canvas, d_.dutyTextX, d_.fanTextY, static_cast<float>(d_.fanDuty.load()),
                       d_.mediumFont(), kAccentRgb, QString(), render::kAnchorRight);
}
