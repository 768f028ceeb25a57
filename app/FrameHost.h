// The window's drawing surfaces and what they depend on: the composition and background buffers,
// the four fonts, the client size and the DPI scale. It composes each frame of the current unit
// model and follows the window's resizes. UI thread only.
#pragma once

#include <QImage>

#include "app/FontSetup.h"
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
    // One frame: the cached background, the model's dashboard and connection status, then the
    // clipped part of the composition onto the window.
    void Paint(QPainter& window, const QRect& clip, Device& device, bool connected, int pointerX,
               int pointerY);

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
};
