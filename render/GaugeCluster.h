// The centre cluster of three arc gauges that both dashboards draw: grey tracks over the full
// sweep, then the value arcs, each at its own radius and pen. Each dashboard keeps its own
// smoothed angles and passes them in.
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
    std::uint32_t argb;
    float angle;  // degrees of the value arc
};

struct GaugeCluster {
    int centreX;  // design space
    int centreY;
    std::uint32_t trackArgb;
};

// Tracks first (inner to outer as given), then the value arcs in the same order.
void DrawGaugeCluster(QImage* context, const GaugeCluster& cluster,
                      const std::array<GaugeRing, 3>& rings, float clientWidth, float clientHeight,
                      double dpiScale);

}  // namespace render
