/*
 * Implements the dashboards' drawing routines, which work in one of two modes chosen by the
 * canvas. With a record, a routine appends a DrawCall holding every argument that decides its
 * pixels. Otherwise it paints, on the frame's shared painter or on a painter of its own.
 * DrawRecordedCall maps a stored call back onto the same routine. DrawCallBounds, DrawCallArea and
 * SweepChangeArea give the buffer area a call may touch, so change detection and replay agree with
 * painting. Text goes through the shared text sprite cache, arcs through the arc sprite cache, and
 * stretched pictures through a small cache of pre-scaled copies.
 */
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
#include "render/FrameRecord.h"
#include "render/TextSpriteCache.h"

namespace render {

namespace {

// The halo is a wider, translucent stroke laid under a widened copy of the arc.
constexpr std::uint32_t kHaloArgb = 0x50FFFFFF;  // white, alpha 80
constexpr float kHaloWidthFactor = 2.5f;
constexpr float kHaloExtraWidth = 4.0f;
constexpr std::uint32_t kRimDark = 0xFF646464;
constexpr std::uint32_t kRimLight = 0xFFDCDCDC;
constexpr std::uint32_t kFaceLight = 0xFFF0F0F0;
constexpr std::uint32_t kFaceDark = 0xFF3C3C3C;
// Face and centre diameters as fractions of the knob's full diameter.
constexpr double kFaceRatio = 0.9;
constexpr double kCentreRatio = 0.5;
// Per-channel offset for the two ends of a gradient dot's colour ramp.
constexpr int kGradientDotShift = 50;

// Shapes drawn with the default pixel offset put pixel centres on integer coordinates; the raster
// painter puts them half a pixel further on. The knob asks for the half-pixel offset itself.
constexpr qreal kDefaultPixelOffset = 0.5;

// Either the frame's painter inside save/restore, or a painter of this call's own: in both cases
// nothing set here survives the routine.
class PainterScope {
  public:
    // With no frame painter, a QPainter is opened on the target for this call and closed when the
    // scope ends.
    explicit PainterScope(const Canvas& canvas) {
        if (QPainter* frame = canvas.painter()) {
            painter_ = frame;
            painter_->save();
            shared_ = true;
        } else {
            own_.emplace(canvas.target());
            painter_ = &*own_;
        }
    }
    // Undoes the save made on the shared painter, so render hints, clip, offset and composition
    // mode do not leak into later calls.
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

// Forces full alpha whatever the top byte of `rgb` holds.
QColor Opaque(std::uint32_t rgb) {
    return QColor::fromRgb(0xFF000000u | (rgb & 0xFFFFFFu));
}

// Pictures stretched into a layout rectangle are scaled once per size with area averaging: the
// hover pictures are many times larger than their rectangles, and per-frame bilinear sampling of
// them both aliases and costs time.
class ScaledImageCache {
  public:
    // The lookup is a linear scan keyed by the picture's cacheKey and the target size, so a
    // picture changed in place misses and is scaled again. An empty slot or a failed scale never
    // counts as a hit.
    const QImage& Get(const QImage& image, QSize size) {
        for (Entry& e : entries_) {
            if (e.key == image.cacheKey() && e.size == size && !e.scaled.isNull()) {
                return e.scaled;
            }
        }
        // On a miss the slot at next_ is overwritten in round-robin order, so the cache keeps the
        // last 24 scaled copies it built. A returned reference stays valid until that slot comes
        // round again.
        Entry& e = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        e.key = image.cacheKey();
        e.size = size;
        // Premultiplied ARGB is the format the raster painter blends fastest.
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

// One cache for the whole process, built on first use.
ScaledImageCache& SharedScaledImages() {
    static ScaledImageCache cache;
    return cache;
}

bool ValidAnchor(int anchor) {
    return anchor == kAnchorLeft || anchor == kAnchorCentre || anchor == kAnchorRight;
}

const TextSpriteCache::Placed& PlaceText(const QImage& context, const QFont& font,
                                         std::uint32_t rgb, const QString& text, int anchor,
                                         bool numberBox) {
    // Right-anchored text is also laid out left-aligned. The rect function chosen by numberBox
    // places its box relative to the anchor.
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter |
                      (anchor == kAnchorCentre ? Qt::AlignHCenter : Qt::AlignLeft);
    // The sprite is looked up by text, font, opaque colour, box function, anchor and flags, so the
    // bounds computed later match the pixels painted.
    return TextSpriteCache::Shared().Find(text, font, context, 0xFF000000u | (rgb & 0xFFFFFFu),
                                          numberBox ? &NumberTextRect : &LabelTextRect, anchor,
                                          flags);
}

void DrawText(Canvas canvas, int x, int y, const QFont* font, std::uint32_t rgb,
              const QString& text, int anchor, bool numberBox) {
    if (!Usable(canvas.target()) || font == nullptr || !ValidAnchor(anchor)) {
        return;
    }
    const TextSpriteCache::Placed& placed =
        PlaceText(*canvas.target(), *font, rgb, text, anchor, numberBox);
    if (placed.sprite.isNull()) {
        return;
    }
    PainterScope painter(canvas);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The cached offset places the sprite relative to the anchor point.
    painter->drawImage(QPoint(x, y) + placed.offset, placed.sprite);
}

void FillEllipse(QPainter& painter, const QRectF& square, const QBrush& brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(square);
}

// Odd sizes round down to even. Example: size 7 gives half 3, a 6 by 6 square from the centre
// minus 3.
QRectF SquareAround(int centreX, int centreY, int size) {
    const int half = size / 2;
    return QRectF(centreX - half, centreY - half, 2 * half, 2 * half);
}

void DrawPicture(Canvas canvas, const Rect& rect, const QImage& image);

}  // namespace

// Returns whether the pointer is over the picture, even when nothing can be drawn. A pointer at
// (-1, -1) counts as absent.
bool DrawHoverImage(Canvas canvas, const Rect& rect, const QImage* image, int pointerX,
                    int pointerY, int inset) {
    if (!Usable(image) || (pointerX == -1 && pointerY == -1)) {
        return false;
    }
    // The inset narrows only the zone that reacts to the pointer. The picture still fills the
    // whole rect.
    const Rect shrunk{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
    if (!shrunk.Contains(pointerX, pointerY)) {
        return false;
    }
    if (!Usable(canvas.target()) || rect.IsEmpty()) {
        return true;  // the pointer is over it; there is just nowhere to draw
    }
    if (FrameRecord* record = canvas.record()) {
        // Right and bottom go into w and h, which DrawCallBounds and DrawRecordedCall read back as
        // a rect.
        DrawCall call{.kind = DrawCall::Kind::kPicture,
                      .x = rect.left,
                      .y = rect.top,
                      .w = rect.right,
                      .h = rect.bottom};
        call.image = image;
        // Storing the content key makes a picture changed in place compare unequal, so the next
        // frame redraws it.
        call.imageKey = image->cacheKey();
        record->Add(std::move(call));
        return true;
    }
    DrawPicture(canvas, rect, *image);
    return true;
}

namespace {
void DrawPicture(Canvas canvas, const Rect& rect, const QImage& image) {
    // The picture is stretched to the rect's size once, then reused from the cache on later
    // frames.
    const QImage& scaled = SharedScaledImages().Get(image, QSize(rect.Width(), rect.Height()));
    PainterScope painter(canvas);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QPoint(rect.left, rect.top), scaled);
}
}  // namespace

// Whole values print without decimals, all others with two. Examples: 3.0 and "RPM" give "3 RPM";
// 2.5 and "W" give "2.50 W". The range test runs before the cast so that it never converts an
// out-of-range float.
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

// Number boxes reach one pixel further left, and for centred text one further right, than label
// boxes. Example, centred: x 100, w 40, h 20 gives {79, 90, 121, 110}. An unknown anchor gives an
// empty Rect.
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

// A null font returns before anything is recorded or drawn.
void DrawNumber(Canvas canvas, int x, int y, float value, const QFont* font, std::uint32_t rgb,
                const QString& unit, int anchor) {
    if (font == nullptr) {
        return;
    }
    // The raw value and unit are stored rather than the formatted text, so equal readings compare
    // equal. Formatting happens again when bounds are taken and when the call is replayed. An
    // unknown anchor records nothing.
    if (FrameRecord* record = canvas.record()) {
        if (ValidAnchor(anchor)) {
            DrawCall call{.kind = DrawCall::Kind::kNumber,
                          .x = x,
                          .y = y,
                          .w = anchor,
                          .value = value,
                          .colour = rgb};
            call.font = font;
            call.text = unit;
            record->Add(std::move(call));
        }
        return;
    }
    DrawText(canvas, x, y, font, rgb, FormatNumber(value, unit), anchor, true);
}

void DrawLabel(Canvas canvas, int x, int y, const QFont* font, std::uint32_t rgb,
               const QString& text, int anchor) {
    // In record mode a null font or unknown anchor records nothing. When painting, DrawText
    // rejects both.
    if (FrameRecord* record = canvas.record()) {
        if (font != nullptr && ValidAnchor(anchor)) {
            DrawCall call{
                .kind = DrawCall::Kind::kLabel, .x = x, .y = y, .w = anchor, .colour = rgb};
            call.font = font;
            call.text = text;
            record->Add(std::move(call));
        }
        return;
    }
    DrawText(canvas, x, y, font, rgb, text, anchor, false);
}

namespace {

// An opaque, finite arc of less than a full turn is its stored ring cut to the sweep plus two round
// caps: its pixels follow its sweep alone within the span the sweep covers.
bool CutFromRing(int radius, float penWidth, std::uint32_t argb, float startAngle, float sweepAngle,
                 bool halo) {
    // Halo, translucent, zero-sweep, full-turn and non-finite arcs all fail this test and are
    // drawn some other way.
    return !halo && std::isfinite(penWidth) && std::isfinite(startAngle) &&
           std::isfinite(sweepAngle) && penWidth > 0.0f && radius > 0 && (argb >> 24) == 0xFFu &&
           sweepAngle != 0.0f && std::fabs(sweepAngle) < 360.0f;
}

void BlendSprite(QPainter& painter, const ArcSpriteCache::Sprite& sprite, int centreX, int centreY,
                 const QRegion& region) {
    painter.save();
    // Intersecting keeps any clip already set, such as Replay's changed region, instead of
    // replacing it.
    painter.setClipRegion(region, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(centreX, centreY) + sprite.offset, sprite.image);
    painter.restore();
}

}  // namespace

void DrawArcGauge(Canvas canvas, int centreX, int centreY, int radius, float penWidth,
                  std::uint32_t argb, float startAngle, float sweepAngle, bool halo) {
    // A zero sweep neither draws nor records, so no recorded arc ever has sweep 0.
    if (!Usable(canvas.target()) || sweepAngle == 0.0f) {
        return;
    }
    if (FrameRecord* record = canvas.record()) {
        record->Add({.kind = DrawCall::Kind::kArc,
                     .x = centreX,
                     .y = centreY,
                     .w = radius,
                     .value = penWidth,
                     .start = startAngle,
                     .sweep = sweepAngle,
                     .colour = argb,
                     .halo = halo});
        return;
    }
    const QRectF square(static_cast<float>(centreX - radius), static_cast<float>(centreY - radius),
                        static_cast<float>(2 * radius), static_cast<float>(2 * radius));

    PainterScope painter(canvas);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // A zero or negative radius or pen width also counts as not finite here and takes the
    // plain-stroke path.
    const bool finite = std::isfinite(penWidth) && std::isfinite(startAngle) &&
                        std::isfinite(sweepAngle) && penWidth > 0.0f && radius > 0;
    if (halo || !finite) {
        painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
        if (halo) {
            // Example: pen 8 gives a 20-wide arc over a 24-wide translucent halo.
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
    if (!CutFromRing(radius, penWidth, argb, startAngle, sweepAngle, halo)) {
        // A see-through arc is stored whole: its caps must not blend twice over the stroke.
        const ArcSpriteCache::Sprite& arc =
            cache.Arc(radius, penWidth, argb, startAngle, sweepAngle);
        // The sprite is clipped to its own drawn region, placed at the centre.
        BlendSprite(*painter, arc, centreX, centreY, arc.drawn.translated(centreX, centreY));
        return;
    }
    // An opaque arc of less than a turn: its full ring cut to the sweep, then the two round caps.
    const ArcSpriteCache::Sprite& ring = cache.Ring(radius, penWidth, argb);
    // The cached ring is clipped to the sweep's sector, so one ring sprite serves every angle.
    BlendSprite(*painter, ring, centreX, centreY,
                cache.CutToSweep(ring, centreX, centreY, startAngle, sweepAngle));

    // The caps are drawn as vector shapes with the half-pixel offset, after the ring's pixels are
    // blended.
    painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(argb));
    // Cap radius is half the pen, so each cap's diameter equals the stroke width. Example: pen 12
    // gives radius 6.
    const double half = static_cast<double>(penWidth) / 2.0;
    for (const float angle : {startAngle, startAngle + sweepAngle}) {
        const double a = qDegreesToRadians(static_cast<double>(angle));
        // With y growing downward, positive angles turn clockwise on screen.
        const QPointF end(centreX + radius * std::cos(a), centreY + radius * std::sin(a));
        painter->drawEllipse(end, half, half);
    }
}

void DrawKnob(Canvas canvas, std::uint32_t rgb, int centreX, int centreY, int diameter) {
    if (!Usable(canvas.target())) {
        return;
    }
    if (FrameRecord* record = canvas.record()) {
        record->Add({.kind = DrawCall::Kind::kKnob,
                     .x = centreX,
                     .y = centreY,
                     .w = diameter,
                     .colour = rgb});
        return;
    }
    PainterScope painter(canvas);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Three nested discs: rim at the full diameter, face at 90 %, coloured centre at 50 %.
    // Example: diameter 40 gives 40, 36 and 20 (each made even by SquareAround).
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

void FillDot(Canvas canvas, std::uint32_t rgb, int centreX, int centreY, int diameter) {
    if (!Usable(canvas.target())) {
        return;
    }
    if (FrameRecord* record = canvas.record()) {
        record->Add({.kind = DrawCall::Kind::kDot,
                     .x = centreX,
                     .y = centreY,
                     .w = diameter,
                     .colour = rgb});
        return;
    }
    PainterScope painter(canvas);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
    FillEllipse(*painter, SquareAround(centreX, centreY, diameter), Opaque(rgb));
}

// Each RGB channel moves by delta modulo 256, and the result's alpha byte is 0. Example: a channel
// of 0x10 shifted by -50 becomes 0xDE.
std::uint32_t ShiftChannels(std::uint32_t rgb, int delta) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int channel = static_cast<int>((rgb >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>((channel + delta) & 0xFF) << shift;  // wraps, no clamp
    }
    return out;
}

void DrawGradientDot(Canvas canvas, int centreX, int centreY, std::uint32_t rgb, int diameter) {
    if (!Usable(canvas.target())) {
        return;
    }
    if (FrameRecord* record = canvas.record()) {
        record->Add({.kind = DrawCall::Kind::kGradientDot,
                     .x = centreX,
                     .y = centreY,
                     .w = diameter,
                     .colour = rgb});
        return;
    }
    const QRectF square = SquareAround(centreX, centreY, diameter);
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    // Top-left takes the colour shifted down by 50 per channel, bottom-right the colour shifted
    // up. Opaque restores full alpha after the shift.
    gradient.setColorAt(0.0, Opaque(ShiftChannels(rgb, -kGradientDotShift)));
    gradient.setColorAt(1.0, Opaque(ShiftChannels(rgb, kGradientDotShift)));
    PainterScope painter(canvas);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
    FillEllipse(*painter, square, gradient);
}

void FillRect(Canvas canvas, const Rect& rect, std::uint32_t rgb) {
    if (!Usable(canvas.target())) {
        return;
    }
    if (FrameRecord* record = canvas.record()) {
        record->Add({.kind = DrawCall::Kind::kFill,
                     .x = rect.left,
                     .y = rect.top,
                     .w = rect.right,
                     .h = rect.bottom,
                     .colour = rgb});
        return;
    }
    PainterScope painter(canvas);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(kDefaultPixelOffset, kDefaultPixelOffset);
    // Right and bottom are exclusive in DrawCallBounds, which adds a margin for the half-pixel
    // offset and antialiasing.
    painter->fillRect(QRectF(rect.left, rect.top, rect.Width(), rect.Height()), Opaque(rgb));
}

void FillRect(Canvas canvas, int left, int top, int right, int bottom, std::uint32_t rgb) {
    FillRect(canvas, Rect{left, top, right, bottom}, rgb);
}

void FillSurfaceWithImage(Canvas canvas, const QImage* image) {
    if (!Usable(canvas.target()) || !Usable(image)) {
        return;
    }
    if (FrameRecord* record = canvas.record()) {
        DrawCall call{.kind = DrawCall::Kind::kSurface};
        call.image = image;
        call.imageKey = image->cacheKey();
        record->Add(std::move(call));
        return;
    }
    PainterScope painter(canvas);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode replaces every pixel, alpha included, with the picture stretched over the whole
    // buffer.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(canvas.target()->rect(), *image);
}

namespace {
// Antialiased edges and the half-pixel shapes reach a pixel or two past their geometry.
constexpr int kEdgeMargin = 2;

// A square of side 2 * reach + 1 centred on the point. Example: reach 5 gives 11 by 11.
QRect AroundCentre(int centreX, int centreY, int reach) {
    return QRect(centreX - reach, centreY - reach, 2 * reach + 1, 2 * reach + 1);
}

// An arc cut from its ring, of a size that fits the buffer (larger ones take its bounds).
bool CutFromRing(const QImage& target, const DrawCall& call) {
    // A radius or pen above width plus height falls back to plain bounds, which keeps the sector
    // arithmetic to sane sizes.
    const int fits = target.width() + target.height();
    return call.kind == DrawCall::Kind::kArc && call.w <= fits &&
           call.value <= static_cast<float>(fits) &&
           CutFromRing(call.w, call.value, call.colour, call.start, call.sweep, call.halo);
}

// A ring's pixels between two angles (degrees, `from` <= `to`) with the round caps at both:
// a few rectangles, one per short stretch of the span, each the bounds of its annular sector.
QRegion RingSpan(const DrawCall& call, double from, double to) {
    // Worked example: a span of 0 to 100 degrees splits into ceil(100 / 30) = 4 stretches of 25
    // degrees.
    constexpr double kStretch = 30.0;  // degrees; shorter stretches hug the ring more closely
    const double half = static_cast<double>(call.value) / 2.0;
    // Clamped at 0 so that a pen wider than the diameter still gives a filled disc's bounds.
    const double inner = std::max(0.0, call.w - half - kEdgeMargin);
    const double outer = call.w + half + kEdgeMargin;
    const int stretches = std::max(1, static_cast<int>(std::ceil((to - from) / kStretch)));
    const double step = (to - from) / stretches;
    QRegion span;
    for (int i = 0; i < stretches; ++i) {
        const double a = from + i * step;
        const double b = i + 1 == stretches ? to : a + step;
        // Extreme seeds, so the first sampled point sets all four edges.
        double left = 1e9;
        double top = 1e9;
        double right = -1e9;
        double bottom = -1e9;
        const auto take = [&](double degrees, double r) {
            const double t = qDegreesToRadians(degrees);
            left = std::min(left, r * std::cos(t));
            right = std::max(right, r * std::cos(t));
            top = std::min(top, r * std::sin(t));
            bottom = std::max(bottom, r * std::sin(t));
        };
        for (const double r : {inner, outer}) {
            take(a, r);
            take(b, r);
        }
        // Visits each multiple of 90 from a up to, but not including, b. Example: a 80, b 110 also
        // samples 90, the sector's lowest point on screen.
        for (double axis = std::ceil(a / 90.0) * 90.0; axis < b; axis += 90.0) {
            take(axis, outer);  // the sector bulges out where it crosses an axis
        }
        // One pixel more each way: a pixel belongs by its centre, and rounding on the edges.
        span += QRect(QPoint(call.x + static_cast<int>(std::floor(left)) - 1,
                             call.y + static_cast<int>(std::floor(top)) - 1),
                      QPoint(call.x + static_cast<int>(std::ceil(right)) + 1,
                             call.y + static_cast<int>(std::ceil(bottom)) + 1));
    }
    // Each cap gets a square reaching half the pen plus the margin around its end. Example: pen 12
    // gives reach 8, a 17 by 17 square.
    const int capReach = static_cast<int>(std::ceil(half)) + kEdgeMargin;
    for (const double end : {from, to}) {
        const double t = qDegreesToRadians(end);
        span +=
            AroundCentre(call.x + static_cast<int>(std::lround(call.w * std::cos(t))),
                         call.y + static_cast<int>(std::lround(call.w * std::sin(t))), capReach);
    }
    return span;
}

}  // namespace

// Arcs cut from a ring are bounded by the sectors they cover; every other call by its bounding
// rect.
QRegion DrawCallArea(const QImage& target, const DrawCall& call) {
    if (!CutFromRing(target, call)) {
        return QRegion(DrawCallBounds(target, call));
    }
    const double start = call.start;
    const double end = start + static_cast<double>(call.sweep);
    // A negative sweep runs backwards, so the ends are ordered first. Example: start 130, sweep
    // -40 spans 90 to 130.
    return RingSpan(call, std::min(start, end), std::max(start, end)) & target.rect();
}

bool SweepChangeArea(const QImage& target, const DrawCall& before, const DrawCall& now,
                     QRegion& area) {
    // Pairing needs two cut arcs on the same ring, colour and start whose sweeps run the same way.
    // Only then do their pixels differ solely between the two ends.
    if (!CutFromRing(target, before) || !CutFromRing(target, now) || before.x != now.x ||
        before.y != now.y || before.w != now.w || before.value != now.value ||
        before.colour != now.colour || before.start != now.start ||
        (before.sweep > 0.0f) != (now.sweep > 0.0f)) {
        return false;
    }
    // Both cut the same ring from the same start: only the pixels between their ends differ.
    const double start = now.start;
    // Example: start 130, sweeps 100 then 120 give the span 230 to 250, plus its caps.
    const double a = start + static_cast<double>(before.sweep);
    const double b = start + static_cast<double>(now.sweep);
    area = RingSpan(now, std::min(a, b), std::max(a, b)) & target.rect();
    return true;
}

QRect DrawCallBounds(const QImage& target, const DrawCall& call) {
    switch (call.kind) {
        case DrawCall::Kind::kNumber:
        case DrawCall::Kind::kLabel: {
            // Dereferencing the font here relies on number and label calls being recorded only
            // with a non-null font.
            const bool number = call.kind == DrawCall::Kind::kNumber;
            const TextSpriteCache::Placed& placed =
                PlaceText(target, *call.font, call.colour,
                          number ? FormatNumber(call.value, call.text) : call.text, call.w, number);
            return placed.sprite.isNull()
                       ? QRect()
                       : QRect(QPoint(call.x, call.y) + placed.offset, placed.sprite.size());
        }
        case DrawCall::Kind::kArc: {
            const float pen = call.value;
            // A non-finite arc, or a pen wider than width plus height, takes the whole buffer.
            if (!std::isfinite(pen) || !std::isfinite(call.start) || !std::isfinite(call.sweep) ||
                std::fabs(pen) > static_cast<float>(target.width() + target.height())) {
                return target.rect();
            }
            const float width = call.halo ? kHaloWidthFactor * pen + kHaloExtraWidth : pen;
            // Example: radius 100 and pen 10 give reach 107, a 215-pixel square. With a halo the
            // width is 29 and the reach 117.
            const int reach =
                std::abs(call.w) + static_cast<int>(std::ceil(width / 2.0f)) + kEdgeMargin;
            return AroundCentre(call.x, call.y, reach);
        }
        case DrawCall::Kind::kPicture:
            // Right and bottom are stored exclusive, hence the minus one for QRect's inclusive
            // corners.
            return QRect(QPoint(call.x, call.y), QPoint(call.w - 1, call.h - 1));
        case DrawCall::Kind::kKnob:
        case DrawCall::Kind::kDot:
        case DrawCall::Kind::kGradientDot:
            // Example: diameter 20 gives reach 12, a 25 by 25 square.
            return AroundCentre(call.x, call.y, std::abs(call.w) / 2 + kEdgeMargin);
        case DrawCall::Kind::kFill:
            return QRect(QPoint(call.x, call.y), QPoint(call.w - 1, call.h - 1))
                .adjusted(-kEdgeMargin, -kEdgeMargin, kEdgeMargin, kEdgeMargin);
        case DrawCall::Kind::kSurface:
            return target.rect();
    }
    // Reached only by a Kind value outside the enumerators. The whole buffer is the cautious
    // answer.
    return target.rect();
}

// Each kind goes back through the routine that recorded it. Under a canvas without a record, each
// routine paints. A picture goes straight to DrawPicture, skipping the pointer test it passed when
// recorded.
void DrawRecordedCall(Canvas canvas, const DrawCall& call) {
    switch (call.kind) {
        case DrawCall::Kind::kNumber:
            DrawText(canvas, call.x, call.y, call.font, call.colour,
                     FormatNumber(call.value, call.text), call.w, true);
            return;
        case DrawCall::Kind::kLabel:
            DrawText(canvas, call.x, call.y, call.font, call.colour, call.text, call.w, false);
            return;
        case DrawCall::Kind::kArc:
            DrawArcGauge(canvas, call.x, call.y, call.w, call.value, call.colour, call.start,
                         call.sweep, call.halo);
            return;
        case DrawCall::Kind::kPicture:
            DrawPicture(canvas, Rect{call.x, call.y, call.w, call.h}, *call.image);
            return;
        case DrawCall::Kind::kKnob:
            DrawKnob(canvas, call.colour, call.x, call.y, call.w);
            return;
        case DrawCall::Kind::kDot:
            FillDot(canvas, call.colour, call.x, call.y, call.w);
            return;
        case DrawCall::Kind::kGradientDot:
            DrawGradientDot(canvas, call.x, call.y, call.colour, call.w);
            return;
        case DrawCall::Kind::kFill:
            FillRect(canvas, Rect{call.x, call.y, call.w, call.h}, call.colour);
            return;
        case DrawCall::Kind::kSurface:
            FillSurfaceWithImage(canvas, call.image);
            return;
    }
}

}  // namespace render
