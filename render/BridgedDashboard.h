// The bridged unit's dashboard: the home page (centre gauge cluster, the four input readouts, the
// output, identity and fan panels along the bottom, hover pictures under the pointer), the settings
// page and the connection picture.
#pragma once

#include <array>

#include "render/Canvas.h"
#include "units/DeviceHID.h"

namespace render {

class BridgedDashboard final : public DeviceView {
  public:
    explicit BridgedDashboard(const DeviceHID& unit);

    void DrawGauges(const Canvas& canvas) override;
    void DrawConnected(const Canvas& canvas) override;
    void DrawDisconnected(const Canvas& canvas) override;
    void DrawDashboard(const Canvas& canvas, int pointerX, int pointerY) override;
    void DrawBackground(QPainter& painter, const Rect& client, const Rect& area) override;
    float DisplayAngle(int gauge) const override;

  private:
    void DrawHomePage(const Canvas& canvas, int pointerX, int pointerY);
    void DrawSettingsPage(const Canvas& canvas);  // BridgedSettingsPage.cpp
    void DrawStatusPicture(const Canvas& canvas, const QImage* image);

    const DeviceHID& d_;
    std::array<float, 3> displayAngle_{};  // smoothing state, in gaugeTarget order (UI thread)
};

}  // namespace render
