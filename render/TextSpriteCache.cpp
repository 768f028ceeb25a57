#include "render/TextSpriteCache.h"

#include <QPainter>

const QImage& TextSpriteCache::Sprite(const QString& text, const QFont& font, std::uint32_t argb,
                                      int flags, QSize size) {
    const std::size_t hash = qHash(text) ^ (std::size_t{argb} * 31u) ^
                             (static_cast<std::size_t>(flags) << 20) ^
                             (static_cast<std::size_t>(font.pixelSize()) << 8) ^
                             (static_cast<std::size_t>(size.width()) << 40) ^
                             (static_cast<std::size_t>(size.height()) << 52);
    for (Entry& e : entries_) {
        if (e.used && e.hash == hash && e.argb == argb && e.flags == flags && e.size == size &&
            e.text == text && e.font == font) {
            return e.sprite;
        }
    }
    ++misses_;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kCapacity;
    e.hash = hash;
    e.text = text;
    e.font = font;
    e.argb = argb;
    e.flags = flags;
    e.size = size;
    e.used = true;
    e.sprite = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    e.sprite.fill(Qt::transparent);
    QPainter p(&e.sprite);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(QColor::fromRgba(argb));
    p.drawText(QRect(QPoint(0, 0), size), flags, text);
    return e.sprite;
}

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
