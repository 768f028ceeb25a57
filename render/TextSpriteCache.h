// Rendered texts kept as small premultiplied images, so a frame blits each readout instead of
// laying out and rasterising it again. It matters most for large fonts: glyphs above 64 pixels
// bypass the painter's glyph cache and are filled as outlines on every call.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

class TextSpriteCache {
  public:
    static constexpr int kCapacity = 128;

    // The text drawn with `flags` into a transparent box of `size`, in `colour` (0xAARRGGBB).
    const QImage& Sprite(const QString& text, const QFont& font, std::uint32_t argb, int flags,
                         QSize size);

    void Clear();
    int misses() const { return misses_; }

    // The cache used by the drawing routines (UI thread).
    static TextSpriteCache& Shared();

  private:
    struct Entry {
        std::size_t hash = 0;
        QString text;
        QFont font;
        std::uint32_t argb = 0;
        int flags = 0;
        QSize size;
        QImage sprite;
        bool used = false;
    };
    std::array<Entry, kCapacity> entries_{};
    int next_ = 0;  // the slot the next miss replaces (round robin)
    int misses_ = 0;
};
