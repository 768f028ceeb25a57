// The centre cluster of three arc gauges that both dashboards draw: grey tracks over the full
// sweep, then the value arcs, fan inside, output power in the middle, temperature outside (red
// above the kind's overheat mark). Each dashboard keeps its own smoothed angles and passes them in.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>

namespace render {

inline constexpr float kGaugeStartDegrees = 130.0f;
inline constexpr float kGaugeSweepDegrees = 280.0f;

// One paint's step of a gauge's glide: 30 % of the way to the target, snapping onto it within 0.1
// degree, and kept within 0..280 (a target that is not a number gives 0).
float EaseGaugeAngle(float angle, float target);

struct GaugeRing {
    int radius;  // design space, scaled with the height
    int pen;     // design space, scaled with the height over the DPI scale
};

struct GaugeCluster {
    int centreX;  // design space
    int centreY;
    std::uint32_t trackArgb;
    std::array<GaugeRing, 3> rings;  // fan, output power, temperature: inner to outer
    int overheatAbove;               // degrees Celsius; hotter draws the temperature arc red
};

struct GaugeAngles {
    float fan;
    float power;
    float temperature;
};

// Tracks first (inner to outer), then the value arcs in the same order.
void DrawGaugeCluster(QImage* context, const GaugeCluster& cluster, const GaugeAngles& angles,
                      int temperature, float clientWidth, float clientHeight, double dpiScale);

}  // namespace render
