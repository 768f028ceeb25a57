// Readings made ready for a line chart: a span of one series cut into unbroken runs (a gap where
// the unit was away or a reading was absent breaks the line), and a long span reduced to the lowest
// and highest reading of each pixel column, in the order they came, so no spike is lost.
#pragma once

#include <QPointF>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "units/ReadingHistory.h"

namespace history {

// Samples further apart than this are on either side of a gap (the poll runs once a second).
inline constexpr std::int64_t kGapMs = 3000;

struct ReducedLine {
    std::vector<QPointF> points;             // x: milliseconds since the epoch, y: the reading
    std::vector<std::size_t> segmentStarts;  // where each unbroken run begins in points
    std::size_t SegmentEnd(std::size_t segment) const {
        return segment + 1 < segmentStarts.size() ? segmentStarts[segment + 1] : points.size();
    }
};

// The readings of `column` between fromMs and toMs, for a plot `pixelColumns` wide: every sample
// when there are at most two per pixel column, else the lowest and highest of each. `samples` are
// one series, oldest first. `out` keeps its storage.
void ReduceForDrawing(std::span<const ReadingSample> samples, std::size_t column,
                      std::int64_t fromMs, std::int64_t toMs, int pixelColumns, std::int64_t gapMs,
                      ReducedLine& out);

// The same for several readings in one pass over the samples: readingColumns[i] into *outs[i].
void ReduceForDrawing(std::span<const ReadingSample> samples,
                      std::span<const std::size_t> readingColumns, std::int64_t fromMs,
                      std::int64_t toMs, int pixelColumns, std::int64_t gapMs,
                      std::span<ReducedLine* const> outs);

// The same over samples in up to four consecutive runs (the ring's two parts where it wraps), read
// in place.
void ReduceForDrawing(std::span<const std::span<const ReadingSample>> runs,
                      std::span<const std::size_t> readingColumns, std::int64_t fromMs,
                      std::int64_t toMs, int pixelColumns, std::int64_t gapMs,
                      std::span<ReducedLine* const> outs);

// The sample nearest atMs, or none when the nearest is more than gapMs away (the unit was away).
const ReadingSample* SampleNear(std::span<const ReadingSample> samples, std::int64_t atMs,
                                std::int64_t gapMs);

}  // namespace history
