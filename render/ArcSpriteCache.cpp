#include "render/ArcSpriteCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace render {

namespace {

// Shapes drawn with the default pixel offset put pixel centres on integer coordinates; the raster
// painter puts them half a pixel further on.
constexpr qreal kDefaultPixelOffset = 0.5;
constexpr int kMargin = 2;  // transparent border around the stroke's extent

// The pixels of a premultiplied image with any coverage at all, as one rectangle per row run.
std::vector<QRect> CoveredRuns(const QImage& image) {
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qAlpha(row[x]) == 0) {
                ++x;
            }
            const int first = x;
            while (x < image.width() && qAlpha(row[x]) != 0) {
                ++x;
            }
            if (x > first) {
                runs.emplace_back(first, y, x - first, 1);
            }
        }
    }
    return runs;
}

QRegion RegionOf(const std::vector<QRect>& runs) {
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

// The whole-pixel offsets dx along a row dy on or ahead of direction (ux, uy) by less than half a
// turn (clockwise), as [from, to]; `ahead` false gives the pixels on or behind it instead.
std::pair<double, double> HalfPlane(double ux, double uy, double dy, bool ahead) {
    constexpr double kAll = 1e9;
    // cross(u, p) = ux * dy - uy * dx, at least 0 for p ahead of u.
    double a = -uy;
    double b = ux * dy;
    if (!ahead) {
        a = -a;
        b = -b;
    }
    if (a == 0.0) {
        return b >= 0.0 ? std::pair{-kAll, kAll} : std::pair{kAll, -kAll};
    }
    const double bound = -b / a;
    return a > 0.0 ? std::pair{std::ceil(bound), kAll} : std::pair{-kAll, std::floor(bound)};
}

}  // namespace

void StrokeArc(QPainter& painter, const QRectF& square, std::uint32_t argb, float width,
               float startAngle, float sweepAngle) {
    // The painter's angles run counter-clockwise; ours run clockwise on the screen.
    QPainterPath arc;
    if (std::fabs(sweepAngle) >= 360.0f) {
        arc.addEllipse(square);
    } else {
        arc.arcMoveTo(square, -startAngle);
        arc.arcTo(square, -startAngle, -sweepAngle);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(argb), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arc);
}

const ArcSpriteCache::Sprite& ArcSpriteCache::Arc(int radius, float penWidth, std::uint32_t argb,
                                                  float startAngle, float sweepAngle) {
    return Find(radius, penWidth, argb, startAngle, sweepAngle, false);
}

const ArcSpriteCache::Sprite& ArcSpriteCache::Ring(int radius, float penWidth, std::uint32_t argb) {
    return Find(radius, penWidth, argb, 0.0f, 360.0f, true);
}

const ArcSpriteCache::Sprite& ArcSpriteCache::Find(int radius, float penWidth, std::uint32_t argb,
                                                   float startAngle, float sweepAngle, bool ring) {
    for (const Entry& e : entries_) {
        if (e.used && e.ring == ring && e.radius == radius && e.penWidth == penWidth &&
            e.argb == argb && e.startAngle == startAngle && e.sweepAngle == sweepAngle) {
            return e.sprite;
        }
    }
    ++misses_;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kCapacity;
    e = Entry{radius, penWidth, argb, startAngle, sweepAngle, ring, true, Sprite{}};

    // The centre sits on a whole pixel of the image, so the stored pixels are the ones the arc
    // gets when stroked straight onto a buffer at a whole-pixel centre.
    const int reach = std::abs(radius) + static_cast<int>(std::ceil(penWidth / 2.0f)) + kMargin;
    const int side = 2 * reach + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(kDefaultPixelOffset, kDefaultPixelOffset);
        const QRectF square(static_cast<float>(reach - radius), static_cast<float>(reach - radius),
                            static_cast<float>(2 * radius), static_cast<float>(2 * radius));
        StrokeArc(painter, square, argb, penWidth, startAngle, ring ? 360.0f : sweepAngle);
    }
    e.sprite.offset = QPoint(-reach, -reach);
    e.sprite.runs = CoveredRuns(image);
    for (QRect& r : e.sprite.runs) {
        r.translate(e.sprite.offset);
    }
    e.sprite.drawn = RegionOf(e.sprite.runs);
    e.sprite.image = std::move(image);
    return e.sprite;
}

QRegion ArcSpriteCache::CutToSweep(const Sprite& sprite, int centreX, int centreY, float startAngle,
                                   float sweepAngle) {
    if (sweepAngle < 0.0f) {  // the same pie, walked the other way
        startAngle += sweepAngle;
        sweepAngle = -sweepAngle;
    }
    const double s = qDegreesToRadians(static_cast<double>(startAngle));
    const double e = qDegreesToRadians(static_cast<double>(startAngle + sweepAngle));
    const double ux = std::cos(s);
    const double uy = std::sin(s);
    const double vx = std::cos(e);
    const double vy = std::sin(e);
    // Within half a turn the pie is where both half planes meet; beyond, where either holds.
    const bool narrow = sweepAngle <= 180.0f;

    std::vector<QRect>& cut = cut_;
    cut.clear();
    const auto keep = [&](const QRect& run, double from, double to) {
        const int left = std::max(run.left(), static_cast<int>(std::max(from, -1e8)));
        const int right = std::min(run.right(), static_cast<int>(std::min(to, 1e8)));
        if (left <= right) {
            cut.emplace_back(centreX + left, centreY + run.top(), right - left + 1, 1);
        }
    };
    for (const QRect& run : sprite.runs) {
        const double dy = run.top();
        const auto [aFrom, aTo] = HalfPlane(ux, uy, dy, true);
        const auto [bFrom, bTo] = HalfPlane(vx, vy, dy, false);
        if (narrow) {
            keep(run, std::max(aFrom, bFrom), std::min(aTo, bTo));
        } else if (aTo < bFrom || bTo < aFrom) {  // two separate pieces, left one first
            if (aFrom < bFrom) {
                keep(run, aFrom, aTo);
                keep(run, bFrom, bTo);
            } else {
                keep(run, bFrom, bTo);
                keep(run, aFrom, aTo);
            }
        } else {
            keep(run, std::min(aFrom, bFrom), std::max(aTo, bTo));
        }
    }
    return RegionOf(cut);
}

ArcSpriteCache& ArcSpriteCache::Shared() {
    static ArcSpriteCache cache;
    return cache;
}

}  // namespace render
