/*
 * Turns time-ordered samples into polylines a chart can draw. Both simpler overloads pass their
 * input to the runs version. That version trims each run to the span with binary searches, then
 * walks the samples once. Each requested reading column is fed into its own Bucket and
 * LineBuilder. With more than two samples per pixel column, each Bucket holds one column's low and
 * high and flushes them in time order when the walk crosses a column end, a gap or a NaN.
 * Otherwise every sample is added as it is. SampleNear uses the same binary search to pick the
 * closest sample.
 */
#include "app/HistoryReduction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace history {

namespace {

// Binary search for the first sample whose atMs is not below atMs; it relies on the samples being
// sorted by time, oldest first.
auto FirstAtOrAfter(std::span<const ReadingSample> samples, std::int64_t atMs) {
    return std::lower_bound(samples.begin(), samples.end(), atMs,
                            [](const ReadingSample& s, std::int64_t t) { return s.atMs < t; });
}

// Appends points to one ReducedLine. A segment start is recorded lazily, on the first Add after
// construction or after a Break, so repeated Breaks, or a Break with nothing after it, leave no
// empty segment.
class LineBuilder {
  public:
    explicit LineBuilder(ReducedLine& out) : out_(out) {}
    void Add(std::int64_t atMs, float value) {
        if (!open_) {
            out_.segmentStarts.push_back(out_.points.size());
            open_ = true;
        }
        out_.points.emplace_back(static_cast<double>(atMs), static_cast<double>(value));
    }
    void Break() { open_ = false; }

  private:
    ReducedLine& out_;
    bool open_ = false;
};

// The lowest and highest reading of one pixel column, with their times.
struct Bucket {
    bool filled = false;
    float low = 0.0f;
    float high = 0.0f;
    std::int64_t lowAt = 0;
    std::int64_t highAt = 0;

    // The first sample sets both ends. Later ones replace low or high only on a strict change, so
    // when extremes are equal the earliest time is kept.
    void Take(std::int64_t atMs, float value) {
        if (!filled) {
            low = high = value;
            lowAt = highAt = atMs;
            filled = true;
            return;
        }
        // Selects rather than branches: on noisy readings the outcome is hard to predict.
        const bool lower = value < low;
        const bool higher = value > high;
        low = lower ? value : low;
        lowAt = lower ? atMs : lowAt;
        high = higher ? value : high;
        highAt = higher ? atMs : highAt;
    }
    // Emits the column's extremes in the order they occurred, so the line follows the readings: a
    // low at 40 and a high at 10 emit the high first. A single sample, or a low and high at the
    // same time, gives one point. The bucket is then emptied for the next column.
    void FlushInto(LineBuilder& line) {
        if (!filled) {
            return;
        }
        if (lowAt == highAt) {
            line.Add(lowAt, low);
        } else if (lowAt < highAt) {
            line.Add(lowAt, low);
            line.Add(highAt, high);
        } else {
            line.Add(highAt, high);
            line.Add(lowAt, low);
        }
        filled = false;
    }
};

}  // namespace

void ReduceForDrawing(std::span<const ReadingSample> samples, std::size_t column,
                      std::int64_t fromMs, std::int64_t toMs, int pixelColumns, std::int64_t gapMs,
                      ReducedLine& out) {
    // Wraps the single column and the single line as one-element spans.
    ReducedLine* outs[] = {&out};
    ReduceForDrawing(samples, std::span<const std::size_t>(&column, 1), fromMs, toMs, pixelColumns,
                     gapMs, outs);
}

void ReduceForDrawing(std::span<const ReadingSample> samples,
                      std::span<const std::size_t> readingColumns, std::int64_t fromMs,
                      std::int64_t toMs, int pixelColumns, std::int64_t gapMs,
                      std::span<ReducedLine* const> outs) {
    const std::span<const ReadingSample> runs[] = {samples};
    ReduceForDrawing(runs, readingColumns, fromMs, toMs, pixelColumns, gapMs, outs);
}

void ReduceForDrawing(std::span<const std::span<const ReadingSample>> runs,
                      std::span<const std::size_t> readingColumns, std::int64_t fromMs,
                      std::int64_t toMs, int pixelColumns, std::int64_t gapMs,
                      std::span<ReducedLine* const> outs) {
    // One line's state as the samples go by.
    struct Reading {
        std::size_t column;
        LineBuilder line;
        Bucket bucket;
        bool havePrevious = false;
        std::int64_t previousAt = 0;
    };
    // Only columns below kMaxReadingColumns get a state. Every paired out is cleared first, so a
    // rejected column leaves an empty line. Pairs past the shorter of readingColumns and outs are
    // left untouched.
    std::array<std::optional<Reading>, kMaxReadingColumns> readings;
    std::size_t count = 0;
    for (std::size_t i = 0; i < readingColumns.size() && i < outs.size(); ++i) {
        outs[i]->points.clear();
        outs[i]->segmentStarts.clear();
        if (readingColumns[i] < kMaxReadingColumns && count < readings.size()) {
            readings[count++].emplace(Reading{readingColumns[i], LineBuilder(*outs[i]), {}});
        }
    }
    // With no usable column or a reversed span, the outs stay cleared.
    if (count == 0 || toMs < fromMs) {
        return;
    }
    // The part of each run within the span.
    constexpr std::size_t kMostRuns = 4;
    std::array<std::span<const ReadingSample>, kMostRuns> shown;
    std::size_t shownRuns = 0;
    std::int64_t total = 0;
    // Runs past the fourth are ignored. Each run is trimmed to the samples with fromMs <= atMs <=
    // toMs, and total counts them across all runs.
    for (std::span<const ReadingSample> run : runs.first(std::min(runs.size(), kMostRuns))) {
        const auto begin = FirstAtOrAfter(run, fromMs);
        const auto end =
            std::upper_bound(begin, run.end(), toMs,
                             [](std::int64_t t, const ReadingSample& s) { return t < s.atMs; });
        shown[shownRuns++] = {begin, end};
        total += end - begin;
    }
    const std::int64_t columns = std::max(pixelColumns, 1);
    // Both are kept at least 1, so a zero span or zero width never divides by zero.
    const std::int64_t spanMs = std::max<std::int64_t>(toMs - fromMs, 1);
    // Reduce only when there are more than two samples per pixel column: with 200 columns, 401
    // samples are reduced and 400 are drawn as they are.
    const bool reduce = total > 2 * columns;

    // The pixel column a sample falls in, found by stepping over column ends rather than dividing
    // for every sample.
    std::int64_t pixel = 0;
    // The exclusive end time of pixel column p. With fromMs 0, spanMs 1000 and 100 columns, column
    // 0 ends at 10 and column 2 at 30.
    auto columnEnd = [&](std::int64_t p) { return fromMs + (p + 1) * spanMs / columns; };
    std::int64_t pixelEnd = columnEnd(pixel);
    // pixel and every reading's state carry from one run into the next, so the runs must follow
    // each other in time.
    for (std::span<const ReadingSample> run : std::span(shown.data(), shownRuns)) {
        for (auto it = run.begin(); it != run.end(); ++it) {
            if (reduce && it->atMs >= pixelEnd) {
                for (std::size_t r = 0; r < count; ++r) {
                    readings[r]->bucket.FlushInto(readings[r]->line);
                }
                // A sample at 25 while pixelEnd is 10 lies at least one column width past it, so
                // the pixel jumps straight to 25*100/1000 = 2. A sample at 12 just steps to column
                // 1. The while loop then corrects for integer rounding.
                pixel = it->atMs - pixelEnd >= spanMs / columns
                            ? (it->atMs - fromMs) * columns / spanMs  // a jump: find it at once
                            : pixel + 1;
                while (it->atMs >= (pixelEnd = columnEnd(pixel))) {
                    ++pixel;
                }
            }
            for (std::size_t r = 0; r < count; ++r) {
                Reading& reading = *readings[r];
                const float value = it->values[reading.column];
                // A missing reading ends the segment and forgets the previous time, so no gap is
                // measured across it.
                if (std::isnan(value)) {
                    reading.bucket.FlushInto(reading.line);
                    reading.line.Break();
                    reading.havePrevious = false;
                    continue;
                }
                // Samples more than gapMs apart start a new segment. The open bucket is flushed
                // first so its points stay in the older segment.
                if (reading.havePrevious && it->atMs - reading.previousAt > gapMs) {
                    reading.bucket.FlushInto(reading.line);
                    reading.line.Break();
                }
                reading.havePrevious = true;
                reading.previousAt = it->atMs;
                if (reduce) {
                    reading.bucket.Take(it->atMs, value);
                } else {
                    reading.line.Add(it->atMs, value);
                }
            }
        }
    }
    // Flushes the last, partly filled column of each line.
    for (std::size_t r = 0; r < count; ++r) {
        readings[r]->bucket.FlushInto(readings[r]->line);
    }
}

// Picks the closer of the first sample at or after atMs and the one before it, and the earlier one
// wins a tie. With samples at 500 and 1500 and atMs 1000, both are 500 away, so 500 is returned
// unless gapMs is below 500.
const ReadingSample* SampleNear(std::span<const ReadingSample> samples, std::int64_t atMs,
                                std::int64_t gapMs) {
    const auto after = FirstAtOrAfter(samples, atMs);
    const ReadingSample* best = nullptr;
    if (after != samples.end()) {
        best = &*after;
    }
    if (after != samples.begin()) {
        const ReadingSample& before = *(after - 1);
        if (best == nullptr || atMs - before.atMs <= best->atMs - atMs) {
            best = &before;
        }
    }
    if (best == nullptr || std::llabs(best->atMs - atMs) > gapMs) {
        return nullptr;
    }
    return best;
}

}  // namespace history
