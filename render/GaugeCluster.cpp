/*
 * Draws the shared three-gauge cluster from design-space geometry scaled to the client size, and
 * eases gauge angles frame by frame. Callers keep each gauge's angle, pass it with its target
 * through EaseGaugeAngle once per paint, and hand the results to DrawGaugeCluster as GaugeAngles.
 * The same readings pick the temperature arc's colour and fill the readouts.
 */
#include "render/GaugeCluster.h"

#include <cmath>

#include "geometry/DesignSpace.h"
#include "render/GaugePalette.h"
#include "render/Primitives.h"

namespace render {

namespace {
// Fraction of the remaining gap closed each paint.
constexpr float kEasing = 0.3f;
constexpr float kSnapDistance = 0.1f;
// Masks off alpha: the text routines take a plain RGB value and make it opaque themselves.
constexpr std::uint32_t kOpaque = 0xFF000000;
// The readouts take their gauge's colour; the temperature scale stays green when the arc is red.
constexpr std::uint32_t kFanRgb = kFanArgb & ~kOpaque;
constexpr std::uint32_t kPowerRgb = kPowerArgb & ~kOpaque;
constexpr std::uint32_t kTemperatureRgb = kTemperatureArgb & ~kOpaque;
}  // namespace

// Worked example: from 0 toward 100 the angle goes 30, then 51, then 65.7. At 99.95 the step gives
// 99.965, which is within 0.1 of the target and snaps to 100.
float EaseGaugeAngle(float angle, float target) {
    angle = angle + (target - angle) * kEasing;
    const float gap = target - angle;
    if (std::fabs(static_cast<double>(gap)) < static_cast<double>(kSnapDistance)) {
        angle = target;
    }
    // The comparisons are written negated so that a NaN angle fails them and is clamped. A NaN
    // target makes the angle NaN, the snap test fails, and this sets it to 0.
    if (!(angle > 0.0f)) {  // a target that is not a number ends here too
        angle = 0.0f;
    }
    if (!(kGaugeSweepDegrees > angle)) {
        angle = kGaugeSweepDegrees;
    }
    return angle;
}

void DrawGaugeCluster(Canvas canvas, const GaugeCluster& cluster, const GaugeAngles& angles,
                      const GaugeReadings& readings, const GaugeFonts& fonts, float clientWidth,
                      float clientHeight, double dpiScale) {
    const int cx = design::X(cluster.centreX, clientWidth);
    const int cy = design::Y(cluster.centreY, clientHeight);
    // A strict comparison: a reading equal to overheatAbove still draws in the normal colour.
    const std::uint32_t temperatureArgb =
        readings.temperature > cluster.overheatAbove ? kOverheatArgb : kTemperatureArgb;
    const std::array<std::uint32_t, 3> colours{kFanArgb, kPowerArgb, temperatureArgb};
    const std::array<float, 3> sweeps{angles.fan, angles.power, angles.temperature};
    // Every track is drawn before any value arc, so no track covers a neighbouring value arc's
    // edge.
    for (const GaugeRing& ring : cluster.rings) {
        DrawArcGauge(canvas, cx, cy, design::Y(ring.radius, clientHeight),
                     design::PenWidth(ring.pen, clientHeight, dpiScale), cluster.trackArgb,
                     kGaugeStartDegrees, kGaugeSweepDegrees, false);
    }
    // Ring index i picks the matching entry of colours and sweeps: 0 fan, 1 power, 2 temperature.
    for (std::size_t i = 0; i < cluster.rings.size(); ++i) {
        const GaugeRing& ring = cluster.rings[i];
        DrawArcGauge(canvas, cx, cy, design::Y(ring.radius, clientHeight),
                     design::PenWidth(ring.pen, clientHeight, dpiScale), colours[i],
                     kGaugeStartDegrees, sweeps[i], false);
    }

    const GaugeReadouts& at = cluster.readouts;
    const int textX = design::X(at.textX, clientWidth);
    DrawNumber(canvas, textX, design::Y(at.fanTextY, clientHeight), readings.fanSpeed, fonts.fan,
               kFanRgb, QStringLiteral("RPM"), kAnchorCentre);
    DrawNumber(canvas, textX, design::Y(at.powerTextY, clientHeight), readings.outputPower,
               fonts.power, kPowerRgb, QStringLiteral("W"), kAnchorCentre);
    const int scaleY = design::Y(at.scaleTextY, clientHeight);
    // The scale's left end always reads 0 °C. The right end shows the current whole-degree
    // temperature.
    DrawNumber(canvas, design::X(at.scaleStartX, clientWidth), scaleY, 0.0f, fonts.scale,
               kTemperatureRgb, QStringLiteral("°C"), kAnchorCentre);
    DrawNumber(canvas, design::X(at.scaleEndX, clientWidth), scaleY,
               static_cast<float>(readings.temperature), fonts.scale, kTemperatureRgb,
               QStringLiteral("°C"), kAnchorCentre);
}

}  // namespace render
