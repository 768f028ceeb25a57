// The bridged unit's dashboard: the home page (centre gauge cluster, the four input readouts, the
// output, identity and fan panels along the bottom, hover pictures under the pointer), the settings
// page and the connection picture.
#pragma once

#include <array>

#include "units/DeviceHID.h"

namespace render {

class BridgedDashboard final : public DeviceView {
  public:
    explicit BridgedDashboard(const DeviceHID& unit);

    void DrawGauges() override;
    void DrawConnected() override;
    void DrawDisconnected() override;
    void DrawDashboard(int pointerX, int pointerY) override;
    void DrawBackground(QPainter& painter, const Rect& client, const Rect& area) override;
    float DisplayAngle(int gauge) const override;

  private:
    void DrawHomePage(int pointerX, int pointerY);
    void DrawSettingsPage();  // BridgedSettingsPage.cpp
    void DrawStatusPicture(const QImage* image);

    const DeviceHID& d_;
    std::array<float, 3> displayAngle_{};  // smoothing state, in gaugeTarget order (UI thread)
};

}  // namespace render
