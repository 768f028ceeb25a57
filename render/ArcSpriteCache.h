// Gauge arcs kept as premultiplied images. Stroking a wide anti-aliased arc costs the painter far
// more than blending the same pixels from memory, and a frame draws six of them: fixed arcs (the
// grey tracks) are stored exactly as stroked, and a value arc is cut from its stored full ring with
// its two round caps drawn on top.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace render {

class ArcSpriteCache {
  public:
    struct Sprite {
        QImage image;
        QPoint offset;  // the image's top-left corner relative to the circle's centre pixel
        QRegion drawn;  // the pixels the arc touches, relative to the centre pixel
        std::vector<QRect> runs;  // the same pixels as one rectangle per row run, top to bottom
    };

    // The arc exactly as DrawArcGauge strokes it (no halo).
    const Sprite& Arc(int radius, float penWidth, std::uint32_t argb, float startAngle,
                      float sweepAngle);
    // The whole circle stroked with the pen: any arc of it minus its caps.
    const Sprite& Ring(int radius, float penWidth, std::uint32_t argb);

    // The pixels of `sprite`'s runs whose centres lie in the pie from the centre pixel through the
    // sweep (degrees, clockwise, less than a full turn), placed at the centre pixel.
    QRegion CutToSweep(const Sprite& sprite, int centreX, int centreY, float startAngle,
                       float sweepAngle);

    int misses() const { return misses_; }

    // The cache used by the drawing routines (UI thread).
    static ArcSpriteCache& Shared();

  private:
    static constexpr int kCapacity = 16;
    struct Entry {
        int radius = 0;
        float penWidth = 0.0f;
        std::uint32_t argb = 0;
        float startAngle = 0.0f;
        float sweepAngle = 0.0f;
        bool ring = false;
        bool used = false;
        Sprite sprite;
    };
    const Sprite& Find(int radius, float penWidth, std::uint32_t argb, float startAngle,
                       float sweepAngle, bool ring);

    std::array<Entry, kCapacity> entries_{};
    int next_ = 0;  // the slot the next miss replaces (round robin)
    int misses_ = 0;
    std::vector<QRect> cut_;  // CutToSweep's rows, kept between frames: no allocation once grown
};

// Strokes the arc of the circle in `square` from `startAngle` through `sweepAngle` (degrees,
// clockwise on the screen) with a round-capped pen; a sweep of 360 or more strokes the circle.
void StrokeArc(QPainter& painter, const QRectF& square, std::uint32_t argb, float width,
               float startAngle, float sweepAngle);

}  // namespace render
