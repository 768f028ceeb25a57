// The bridged unit's settings page: the start-with-system switch, the update button, the fan mode,
// the duty slider and the unit's identity, over the page's background picture. Drawing the page
// also turns the knob's position into the duty the next poll sends.
#include <QImage>
#include <cmath>

#include "render/Primitives.h"
#include "units/DeviceHID.h"
#include "units/FanDutyRule.h"

namespace {

constexpr std::uint32_t kAccentRgb = 0x00CCFF;
constexpr std::uint32_t kWhiteRgb = 0xFFFFFF;
constexpr double kModeDotRatio = 0.7;  // the mode dot against the track's thickness
constexpr int kStartWithSystemOff = 1;
constexpr int kUpdateButtonIdle = 1;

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

void DeviceHID::DrawSettingsPage() {
    // The switch and the button are drawn scaled into their rectangles; the hover routine with
    // the rectangle's own corner as the pointer always draws.
    const auto picture = [this](const Rect& r, const QImage* image) {
        if (!r.IsEmpty()) {
            render::DrawHoverImage(drawContext, r, image, r.left, r.top, 0);
        }
    };
    picture(startToggleRect,
            startWithSystem == kStartWithSystemOff ? toggleOffImage : toggleOnImage);
    picture(updateButtonRect,
            updateButtonState == kUpdateButtonIdle ? updateButtonImage : updateButtonHoverImage);

    const int dotDiameter = static_cast<int>(static_cast<double>(trackThickness) * kModeDotRatio);
    render::FillDot(drawContext, kAccentRgb, autoDotX,
                    fanMode == kFanModeAutomatic ? autoDotY : customDotY, dotDiameter);

    const int half = trackThickness / 2;
    render::FillDot(drawContext, kAccentRgb, trackLeft, trackY, trackThickness);
    render::FillRect(drawContext, trackLeft, trackY - half, knobX, trackY + half, kAccentRgb);
    render::DrawKnob(drawContext, kAccentRgb, knobX, trackY, 2 * trackThickness);

    const auto label = [this](SettingsText i, const QString& text, std::uint32_t rgb) {
        render::DrawLabel(drawContext, settingsAnchors[i].x, settingsAnchors[i].y, mediumFont, rgb,
                          text, render::kAnchorLeft);
    };
    const auto number = [this](SettingsText i, float value, const QString& unit) {
        render::DrawNumber(drawContext, settingsAnchors[i].x, settingsAnchors[i].y, value,
                           mediumFont, kAccentRgb, unit, render::kAnchorLeft);
    };
    label(kModelText, modelName.Get(), kAccentRgb);
    label(kCertificationText, QStringLiteral("钛金牌"), kAccentRgb);
    number(kRatedInputCurrentText, ratedInputCurrent.load(), QStringLiteral("A"));
    number(kRatedOutputCurrentText, ratedOutputCurrent.load(), QStringLiteral("A"));
    label(kSerialText, serialText.Get(), kAccentRgb);
    number(kRatedOutputPowerText, ratedOutputPower.load(), QStringLiteral("W"));
    label(kInputRangeText, QStringLiteral("100-240V"), kAccentRgb);
    label(kWarrantyText, QStringLiteral("10年"), kAccentRgb);
    label(kFirmwareText, firmwareVersionText.Get(), kWhiteRgb);
    label(kSoftwareVersionText, QStringLiteral("26.0430.0001"), kWhiteRgb);

    // The duty always follows the knob, in automatic mode too, so a later switch to custom sends
    // what the slider shows.
    fanDuty = FanDutyFromKnob(knobX, trackLeft, trackLength);

    render::DrawNumber(drawContext, fanSpeedTextX, fanTextY, static_cast<float>(fanSpeed.load()),
                       mediumFont, kAccentRgb, QString(), render::kAnchorRight);
    render::DrawNumber(drawContext, dutyTextX, fanTextY, static_cast<float>(fanDuty.load()),
                       mediumFont, kAccentRgb, QString(), render::kAnchorRight);
}
