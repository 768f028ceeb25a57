// The window's drawing surfaces and what they depend on: the composition and background buffers,
// the four fonts, the client size and the DPI scale. It composes each frame of the current unit
// model and follows the window's resizes. UI thread only.
//
// A frame is first recorded (the model's drawing calls, no pixels), then compared with the last
// one: only where a call changed is the background restored and every call drawn again, clipped
// there. A resize, new buffers, a new background or a new model set up redraw the whole frame.
#pragma once

#include <QImage>
#include <QRegion>
#include <vector>

#include "app/FontSetup.h"
#include "render/FrameRecord.h"
#include "units/Device.h"

class QPainter;
class QRect;

class FrameHost {
  public:
    static constexpr double kBaseDpi = 96.0;

    void SetClientSize(float width, float height);
    void SetDpiScale(double scale) { dpiScale_ = scale; }
    // Both buffers at the client size.
    void CreateBuffers();
    // The fonts at their start sizes, for the current DPI scale.
    void CreateStartFonts();

    // Lends the fonts; then sets the model up for the buffers and the client size.
    void EquipFonts(Device& device);
    void SetUp(Device& device);
    // The model's background picture scaled into the background buffer.
    void RenderBackground(const Device& device);
    // A new client size (and DPI scale): fonts, buffers, the model's layout and the background.
    void Resize(Device& device, float width, float height, double dpiScale);
    // One frame of the model's dashboard and connection status into the composition buffer;
    // returns the region that changed since the last frame (empty: nothing to show).
    QRegion Compose(Device& device, bool connected, int pointerX, int pointerY);
    // The composition onto the window, inside `region`.
    void Present(QPainter& window, const QRegion& region) const;
    // The next frame redraws everything.
    void RedrawAll() { wholeFrame_ = true; }
    bool WholeFramePending() const { return wholeFrame_; }

    float clientWidth() const { return clientWidth_; }
    float clientHeight() const { return clientHeight_; }
    double dpiScale() const { return dpiScale_; }
    const QImage& composition() const { return composition_; }
    const QImage& background() const { return background_; }
    const fonts::FontSet& fonts() const { return fonts_; }

  private:
    float clientWidth_ = 0.0f;
    float clientHeight_ = 0.0f;
    double dpiScale_ = 1.25;
    QImage composition_;
    QImage background_;
    fonts::FontSet fonts_;
    bool wholeFrame_ = true;
    render::FrameRecord lastFrame_;
    render::FrameRecord thisFrame_;
    render::ChangeScratch changeScratch_;
};
