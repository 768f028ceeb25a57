/*
 * Find looks a rendered text up by its whole key (text, font, device resolution, colour, box rule,
 * anchor and flags) in a fixed ring of slots. On a miss it measures the text on the device, boxes
 * it with the rule around an anchor at (0, 0), rasterises it into a transparent premultiplied
 * image, and stores it in the slot that the round-robin index names, evicting that slot's old
 * entry. A returned reference points into the slot array, so it stays valid only until a later
 * miss reuses that slot or Clear runs.
 */
#include "render/TextSpriteCache.h"

#include <QFontMetrics>
#include <QPainter>

const TextSpriteCache::Placed& TextSpriteCache::Find(const QString& text, const QFont& font,
                                                     const QImage& device, std::uint32_t argb,
                                                     BoxRule rule, int anchor, int flags) {
    const int dpmX = device.dotsPerMeterX();
    const int dpmY = device.dotsPerMeterY();
    // The hash is only a quick pre-filter; every field is compared below, so two keys that collide
    // never share a sprite.
    const std::size_t hash = qHash(text) ^ (std::size_t{argb} * 31u) ^
                             (static_cast<std::size_t>(flags) << 20) ^
                             (static_cast<std::size_t>(anchor) << 28) ^ qHash(font.pointSizeF()) ^
                             qHash(font.pixelSize());
    for (Entry& e : entries_) {
        if (e.used && e.hash == hash && e.argb == argb && e.flags == flags && e.anchor == anchor &&
            e.rule == rule && e.dotsPerMeterX == dpmX && e.dotsPerMeterY == dpmY &&
            e.text == text && e.font == font) {
            return e.placed;
        }
    }
    ++misses_;
    // The slot is claimed and keyed before rendering, so an empty box below is cached too and is
    // not measured again on the next call.
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kCapacity;
    e = Entry{hash, text, font, dpmX, dpmY, argb, rule, anchor, flags, Placed{}, true};

    const QFontMetrics metrics(font, &device);
    const Rect box = rule(0, 0, metrics.horizontalAdvance(text), metrics.height(), anchor);
    if (box.IsEmpty()) {
        return e.placed;
    }
    const QSize size(box.Width(), box.Height());
    QImage sprite(size, QImage::Format_ARGB32_Premultiplied);
    sprite.setDotsPerMeterX(dpmX);
    sprite.setDotsPerMeterY(dpmY);
    sprite.fill(Qt::transparent);
    {
        QPainter p(&sprite);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor::fromRgba(argb));
        p.drawText(QRect(QPoint(0, 0), size), flags, text);
    }
    // The box was computed around an anchor at (0, 0), so its top-left corner is the offset from
    // the anchor; a right-anchored text of width 40 gets an offset x of about -40.
    e.placed = Placed{std::move(sprite), QPoint(box.left, box.top)};
    return e.placed;
}

// misses_ is left as it is, so the count runs on across clears.
void TextSpriteCache::Clear() {
    for (Entry& e : entries_) {
        e = Entry{};
    }
    next_ = 0;
}

TextSpriteCache& TextSpriteCache::Shared() {
    static TextSpriteCache cache;
    return cache;
}
