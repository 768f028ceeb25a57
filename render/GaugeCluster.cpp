#include "render/GaugeCluster.h"

#include <cmath>

#include "render/DesignSpace.h"
#include "render/Primitives.h"

namespace render {

namespace {
constexpr float kEasing = 0.3f;
constexpr float kSnapDistance = 0.1f;
}  // namespace

float EaseGaugeAngle(float angle, float target) {
    angle = angle + (target - angle) * kEasing;
    const float gap = target - angle;
    if (std::fabs(static_cast<double>(gap)) < static_cast<double>(kSnapDistance)) {
        angle = target;
    }
    if (!(angle > 0.0f)) {  // a target that is not a number ends here too
        angle = 0.0f;
    }
    if (!(kGaugeSweepDegrees > angle)) {
        angle = kGaugeSweepDegrees;
    }
    return angle;
}

void DrawGaugeCluster(QImage* context, const GaugeCluster& cluster,
                      const std::array<GaugeRing, 3>& rings, float clientWidth, float clientHeight,
                      double dpiScale) {
    const int cx = design::X(cluster.centreX, clientWidth);
    const int cy = design::Y(cluster.centreY, clientHeight);
    for (const GaugeRing& ring : rings) {
        DrawArcGauge(context, cx, cy, design::Y(ring.radius, clientHeight),
                     design::PenWidth(ring.pen, clientHeight, dpiScale), cluster.trackArgb,
                     kGaugeStartDegrees, kGaugeSweepDegrees, false);
    }
    for (const GaugeRing& ring : rings) {
        DrawArcGauge(context, cx, cy, design::Y(ring.radius, clientHeight),
                     design::PenWidth(ring.pen, clientHeight, dpiScale), ring.argb,
                     kGaugeStartDegrees, ring.angle, false);
    }
}

}  // namespace render
