#include "render/Primitives.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <QtMath>
#include <array>
#include <cmath>
#include <optional>

#include "render/ArcSpriteCache.h"
#include "render/FramePainter.h"
#include "render/TextSpriteCache.h"

namespace render {

namespace {

constexpr std::uint32_t kHaloArgb = 0x50FFFFFF;  // white, alpha 80
constexpr float kHaloWidthFactor = 2.5f;
constexpr float kHaloExtraWidth = 4.0f;
constexpr std::uint32_t kRimDark = 0xFF646464;
constexpr std::uint32_t kRimLight = 0xFFDCDCDC;
constexpr std::uint32_t kFaceLight = 0xFFF0F0F0;
constexpr std::uint32_t kFaceDark = 0xFF3C3C3C;
constexpr double kFaceRatio = 0.9;
constexpr double kCentreRatio = 0.5;
constexpr int kGradientDotShift = 50;

// Shapes drawn with the default pixel offset put pixel centres on integer coordinates; the raster
// painter puts them half a pixel further on. The knob asks for the half-pixel offset itself.
constexpr qreal kDefaultPixelOffset = 0.5;

// Either the frame's painter inside save/restore, or a painter of this call's own: in both cases
// nothing set here survives the routine.
class PainterScope {
  public:
    explicit PainterScope(QImage* context) {
        if (QPainter* frame = FramePainter::ActiveFor(context)) {
            painter_ = frame;
            painter_->save();
            shared_ = true;
        } else {
            own_.emplace(context);
            painter_ = &*own_;
        }
    }
    ~PainterScope() {
        if (shared_) {
            painter_->restore();
        }
    }
    PainterScope(const PainterScope&) = delete;
    PainterScope& operator=(const PainterScope&) = delete;
    QPainter& operator*() const { return *painter_; }
    QPainter* operator->() const { return painter_; }

  private:
    std::optional<QPainter> own_;
    QPainter* painter_ = nullptr;
    bool shared_ = false;
};

bool Usable(const QImage* image) {
    return image != nullptr && !image->isNull();
}

QColor Opaque(std::uint32_t rgb) {
    return QColor::fromRgb(0xFF000000u | (rgb & 0xFFFFFFu));
}

// Pictures stretched into a layout rectangle are scaled once per size with area averaging: the
// hover pictures are many times larger than their rectangles, and per-frame bilinear sampling of
// them both aliases and costs time.
class ScaledImageCache {
  public:
    const QImage& Get(const QImage& image, QSize size) {
        for (Entry& e : entries_) {
            if (e.key == image.cacheKey() && e.size == size && !e.scaled.isNull()) {
                return e.scaled;
            }
        }
        Entry& e = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        e.key = image.cacheKey();
        e.size = size;
        e.scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return e.scaled;
    }

  private:
    struct Entry {
        qint64 key = 0;
        QSize size;
        QImage scaled;
    };
    std::array<Entry, 24> entries_{};
    std::size_t next_ = 0;
};

ScaledImageCache& SharedScaledImages() {
    static ScaledImageCache cache;
    return cache;
}

void DrawText(QImage* context, int x, int y, const QFont* font, std::uint32_t rgb,
              const QString& text, int anchor, bool numberBox) {
    if (context == nullptr || context->isNull() || font == nullptr) {
        return;
    }
    if (anchor != kAnchorLeft && anchor != kAnchorCentre && anchor != kAnchorRight) {
        return;
    }
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter |
                      (anchor == kAnchorCentre ? Qt::AlignHCenter : Qt::AlignLeft);
    const TextSpriteCache::Placed& placed =
        TextSpriteCache::Shared().Find(text, *font, *context, 0xFF000000u | (rgb & 0xFFFFFFu),
                                       numberBox ? &NumberTextRect : &LabelTextRect, anchor, flags);
    if (placed.sprite.isNull()) {
        return;
    }
    PainterScope painter(context);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QPoint(x, y) + placed.offset, placed.sprite);
}

void FillEllipse(QPainter& painter, const QRectF& square, const QBrush& brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(square);
}

QRectF SquareAround(int centreX, int centreY, int size) {
    const int half = size / 2;
    return QRectF(centreX - half, centreY - half, 2 * half, 2 * half);
}

}  // namespace

bool DrawHoverImage(QImage* context, const Rect& rect, const QImage* image, int pointerX,
                    int pointerY, int inset) {
    if (!Usable(image) || (pointerX == -1 && pointerY == -1)) {
        return false;
    }
    const Rect shrunk{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
    if (!shrunk.Contains(pointerX, pointerY)) {
        return false;
    }
    if (context == nullptr || context->isNull() || rect.IsEmpty()) {
        return true;  // the pointer is over it; there is just nowhere to draw
    }
    const QImage& scaled = SharedScaledImages().Get(*image, QSize(rect.Width(), rect.Height()));
    PainterScope painter(context);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QPoint(rect.left, rect.top), scaled);
    return true;
}

QString FormatNumber(float value, const QString& unit) {
    QString text;
    // A NaN or a value out of int range is never "whole": it takes the two-decimal path.
    const bool whole = !std::isnan(value) && value >= -2147483648.0f && value < 2147483648.0f &&
                       value == static_cast<float>(static_cast<int>(value));
    if (whole) {
        text = QString::number(static_cast<int>(value));
    } else {
        text = QString::asprintf("%.02f", static_cast<double>(value));
    }
    if (!unit.isEmpty()) {
        text += QLatin1Char(' ');
        text += unit;
    }
    return text;
}

Rect NumberTextRect(int x, int y, int w, int h, int anchor) {
    switch (anchor) {
        case kAnchorLeft:
            return Rect{x - 1, y - h / 2, x + w, y + h / 2};
        case kAnchorCentre:
            return Rect{x - w / 2 - 1, y - h / 2, x + w / 2 + 1, y + h / 2};
        case kAnchorRight:
            return Rect{x - w, y - h / 2, x, y + h / 2};
        default:
            return Rect{};
    }
}

Rect LabelTextRect(int x, int y, int w, int h, int anchor) {
    switch (anchor) {
        case kAnchorLeft:
            return Rect{x, y - h / 2, x + w, y + h / 2};
        case kAnchorCentre:
            return Rect{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
        case kAnchorRight:
            return Rect{x - w, y - h / 2, x, y + h / 2};
        default:
            return Rect{};
    }
}

void DrawNumber(QImage* context, int x, int y, float value, const QFont* font, std::uint32_t rgb,
                const QString& unit, int anchor) {
    if (font == nullptr) {
        return;
    }
    DrawText(context, x, y, font, rgb, FormatNumber(value, unit), anchor, true);
}

void DrawLabel(QImage* context, int x, int y, const QFont* font, std::uint32_t rgb,
               const QString& text, int anchor) {
    DrawText(context, x, y, font, rgb, text, anchor, false);
}

namespace {

void BlendSprite(QPainter& painter, const ArcSpriteCache::Sprite& sprite, int centreX, int centreY,
                 const QRegion& region) {
    painter.save();
    painter.setClipRegion(region, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(centreX, centreY) + sprite.offset, sprite.image);
    painter.restore();
}

}  // namespace

void DrawArcGauge(QImage* context, int centreX, int centreY, int radius, float penWidth,
                  std::uint32_t argb, float startAngle, float sweepAngle, bool halo) {
    if (context == nullptr || context->isNull() || sweepAngle == 0.0f) {
        return;
    }
    const QRectF square(static_cast<float>(centreX - radius), static_cast<float>(centreY - radius),
                        static_cast<float>(2 * radius), static_cast<float>(2 * radius));

    PainterScope painter(context);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const bool finite = std::isfinite(penWidth) && std::isfinite(startAngle) &&
                        std::isfinite(sweepAngle) && penWidth > 0.0f && radius > 0;
    if (halo || !finite) {
        painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
        if (halo) {
            const float arcWidth = kHaloWidthFactor * penWidth;
            StrokeArc(*painter, square, kHaloArgb, arcWidth + kHaloExtraWidth, startAngle,
                      sweepAngle);
            StrokeArc(*painter, square, argb, arcWidth, startAngle, sweepAngle);
        } else {
            StrokeArc(*painter, square, argb, penWidth, startAngle, sweepAngle);
        }
        return;
    }

    ArcSpriteCache& cache = ArcSpriteCache::Shared();
    const bool opaque = (argb >> 24) == 0xFFu;
    if (!opaque || std::fabs(sweepAngle) >= 360.0f) {
        // A see-through arc is stored whole: its caps must not blend twice over the stroke.
        const ArcSpriteCache::Sprite& arc =
            cache.Arc(radius, penWidth, argb, startAngle, sweepAngle);
        BlendSprite(*painter, arc, centreX, centreY, arc.drawn.translated(centreX, centreY));
        return;
    }
    // An opaque arc of any sweep: its full ring cut to the sweep, then the two round caps.
    const ArcSpriteCache::Sprite& ring = cache.Ring(radius, penWidth, argb);
    BlendSprite(*painter, ring, centreX, centreY,
                CutToSweep(ring, centreX, centreY, startAngle, sweepAngle));

    painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(argb));
    const double half = static_cast<double>(penWidth) / 2.0;
    for (const float angle : {startAngle, startAngle + sweepAngle}) {
        const double a = qDegreesToRadians(static_cast<double>(angle));
        const QPointF end(centreX + radius * std::cos(a), centreY + radius * std::sin(a));
        painter->drawEllipse(end, half, half);
    }
}

void DrawKnob(QImage* context, std::uint32_t rgb, int centreX, int centreY, int diameter) {
    if (context == nullptr || context->isNull()) {
        return;
    }
    PainterScope painter(context);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QRectF rim = SquareAround(centreX, centreY, diameter);
    QLinearGradient rimGradient(rim.topLeft(), rim.bottomLeft());
    rimGradient.setSpread(QGradient::RepeatSpread);
    rimGradient.setColorAt(0.0, QColor::fromRgba(kRimDark));
    rimGradient.setColorAt(0.5, QColor::fromRgba(kRimLight));
    rimGradient.setColorAt(1.0, QColor::fromRgba(kRimDark));
    FillEllipse(*painter, rim, rimGradient);

    const QRectF face = SquareAround(centreX, centreY,
                                     static_cast<int>(static_cast<double>(diameter) * kFaceRatio));
    QLinearGradient faceGradient(face.bottomLeft(), face.topRight());
    faceGradient.setSpread(QGradient::RepeatSpread);
    faceGradient.setColorAt(0.0, QColor::fromRgba(kFaceLight));
    faceGradient.setColorAt(1.0, QColor::fromRgba(kFaceDark));
    FillEllipse(*painter, face, faceGradient);

    const QRectF centre = SquareAround(
        centreX, centreY, static_cast<int>(static_cast<double>(diameter) * kCentreRatio));
    FillEllipse(*painter, centre, Opaque(rgb));
}

void FillDot(QImage* context, std::uint32_t rgb, int centreX, int centreY, int diameter) {
    if (context == nullptr || context->isNull()) {
        return;
    }
    PainterScope painter(context);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
    FillEllipse(*painter, SquareAround(centreX, centreY, diameter), Opaque(rgb));
}

std::uint32_t ShiftChannels(std::uint32_t rgb, int delta) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int channel = static_cast<int>((rgb >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>((channel + delta) & 0xFF) << shift;  // wraps, no clamp
    }
    return out;
}

void DrawGradientDot(QImage* context, int centreX, int centreY, std::uint32_t rgb, int diameter) {
    if (context == nullptr || context->isNull()) {
        return;
    }
    const QRectF square = SquareAround(centreX, centreY, diameter);
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0.0, Opaque(ShiftChannels(rgb, -kGradientDotShift)));
    gradient.setColorAt(1.0, Opaque(ShiftChannels(rgb, kGradientDotShift)));
    PainterScope painter(context);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
    FillEllipse(*painter, square, gradient);
}

void FillRect(QImage* context, const Rect& rect, std::uint32_t rgb) {
    if (context == nullptr || context->isNull()) {
        return;
    }
    PainterScope painter(context);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
    painter->fillRect(QRectF(rect.left, rect.top, rect.Width(), rect.Height()), Opaque(rgb));
}

void FillRect(QImage* context, int left, int top, int right, int bottom, std::uint32_t rgb) {
    FillRect(context, Rect{left, top, right, bottom}, rgb);
}

void FillSurfaceWithImage(QImage* context, const QImage* image) {
    if (context == nullptr || context->isNull() || !Usable(image)) {
        return;
    }
    PainterScope painter(context);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(context->rect(), *image);
}

}  // namespace render
