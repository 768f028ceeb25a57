// What draws a unit model. The dashboards in render/ implement it; the model forwards its drawing
// slots to the view it was given, so the model itself needs no drawing library.
#pragma once

class QPainter;
struct Rect;
namespace render {
class Canvas;  // where a frame is drawn: render/Canvas.h
}

class DeviceView {
  public:
    virtual ~DeviceView() = default;
    virtual void DrawGauges(const render::Canvas& canvas) = 0;
    virtual void DrawConnected(const render::Canvas& canvas) = 0;
    virtual void DrawDisconnected(const render::Canvas& canvas) = 0;
    virtual void DrawDashboard(const render::Canvas& canvas, int pointerX, int pointerY) = 0;
    virtual void DrawBackground(QPainter& painter, const Rect& client, const Rect& area) = 0;
    // The smoothed angle of a centre gauge, in the kind's gauge order.
    virtual float DisplayAngle(int gauge) const = 0;
};
