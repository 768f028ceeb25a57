// The direct unit's live dashboard over its background picture: a cluster of three arc gauges with
// their readouts in the middle, four ring readouts on the right, five rail readouts along the
// bottom strip, hover pictures under the pointer and the connection status in the corner.
#pragma once

#include <array>

#include "render/Canvas.h"
#include "units/Device.h"

namespace render {

class DirectDashboard final : public DeviceView {
  public:
    explicit DirectDashboard(const Device& device);

    void DrawGauges(const Canvas& canvas) override;
    void DrawConnected(const Canvas& canvas) override;
    void DrawDisconnected(const Canvas& canvas) override;
    void DrawDashboard(const Canvas& canvas, int pointerX, int pointerY) override;
    void DrawBackground(QPainter& painter, const Rect& client, const Rect& area) override;
    float DisplayAngle(int gauge) const override;

  private:
    const Device& d_;
    std::array<float, 3> displayAngle_{};  // smoothing state, in gaugeTarget order (UI thread)
};

}  // namespace render
