// The centre cluster of three arc gauges that both dashboards draw: grey tracks over the full
// sweep, then the value arcs, fan inside, output power in the middle, temperature outside (red
// above the kind's overheat mark). Each dashboard keeps its own smoothed angles and passes them in.
#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include "geometry/DesignSpace.h"
#include "render/Canvas.h"

namespace render {

inline constexpr float kGaugeStartDegrees = 130.0f;
inline constexpr float kGaugeSweepDegrees = design::kGaugeSweep;

// One paint's step of a gauge's glide: 30 % of the way to the target, snapping onto it within 0.1
// degree, and kept within 0..280 (a target that is not a number gives 0).
float EaseGaugeAngle(float angle, float target);

struct GaugeRing {
    int radius;  // design space, scaled with the height
    int pen;     // design space, scaled with the height over the DPI scale
};

// Where the cluster's numbers sit, design space: fan speed and output power centred on textX, the
// temperature scale's two ends on one row.
struct GaugeReadouts {
    int textX;
    int fanTextY;
    int powerTextY;
    int scaleStartX;
    int scaleEndX;
    int scaleTextY;
};

struct GaugeCluster {
    int centreX;  // design space
    int centreY;
    std::uint32_t trackArgb;
    std::array<GaugeRing, 3> rings;  // fan, output power, temperature: inner to outer
    int overheatAbove;               // degrees Celsius; hotter draws the temperature arc red
    GaugeReadouts readouts;
};

struct GaugeAngles {
    float fan;
    float power;
    float temperature;
};

// The numbers the cluster shows, each in its gauge's colour.
struct GaugeReadings {
    float fanSpeed;     // RPM
    float outputPower;  // W
    int temperature;    // degrees Celsius: the scale's upper end, and the overheat test
};

struct GaugeFonts {
    const QFont* fan;
    const QFont* power;
    const QFont* scale;
};

// Tracks first (inner to outer), then the value arcs in the same order, then the readouts.
void DrawGaugeCluster(Canvas canvas, const GaugeCluster& cluster, const GaugeAngles& angles,
                      const GaugeReadings& readings, const GaugeFonts& fonts, float clientWidth,
                      float clientHeight, double dpiScale);

}  // namespace render
