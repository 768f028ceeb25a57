// What draws a unit model. The dashboards in render/ implement it; the model forwards its drawing
// slots to the view it was given, so the model itself needs no drawing library.
#pragma once

class QPainter;
struct Rect;

class DeviceView {
  public:
    virtual ~DeviceView() = default;
    virtual void DrawGauges() = 0;
    virtual void DrawConnected() = 0;
    virtual void DrawDisconnected() = 0;
    virtual void DrawDashboard(int pointerX, int pointerY) = 0;
    virtual void DrawBackground(QPainter& painter, const Rect& client, const Rect& area) = 0;
    // The smoothed angle of a centre gauge, in the kind's gauge order.
    virtual float DisplayAngle(int gauge) const = 0;
};
