// Rendered texts kept as small premultiplied images together with where they sit against their
// anchor point, so a frame blits each readout instead of measuring, laying out and rasterising it
// again. It matters most for large fonts: glyphs above 64 pixels bypass the painter's glyph cache
// and are filled as outlines on every call; measuring alone shapes the text each time.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>

#include "geometry/Rect.h"

class TextSpriteCache {
  public:
    static constexpr int kCapacity = 128;

    // The text box for a measured text of width w and height h around the anchor point (x, y).
    using BoxRule = Rect (*)(int x, int y, int w, int h, int anchor);

    struct Placed {
        QImage sprite;  // null when the rule gives no box
        QPoint offset;  // the sprite's top-left corner relative to the anchor point
    };

    // The text measured on `device`'s resolution, boxed by `rule` for `anchor`, drawn with `flags`
    // into a transparent box in `argb` (0xAARRGGBB).
    const Placed& Find(const QString& text, const QFont& font, const QImage& device,
                       std::uint32_t argb, BoxRule rule, int anchor, int flags);

    void Clear();
    int misses() const { return misses_; }

    // The cache used by the drawing routines (UI thread).
    static TextSpriteCache& Shared();

  private:
    struct Entry {
        std::size_t hash = 0;
        QString text;
        QFont font;
        int dotsPerMeterX = 0;
        int dotsPerMeterY = 0;
        std::uint32_t argb = 0;
        BoxRule rule = nullptr;
        int anchor = 0;
        int flags = 0;
        Placed placed;
        bool used = false;
    };
    std::array<Entry, kCapacity> entries_{};
    int next_ = 0;  // the slot the next miss replaces (round robin)
    int misses_ = 0;
};
