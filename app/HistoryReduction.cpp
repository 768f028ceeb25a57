#include "app/HistoryReduction.h"

#include <algorithm>
#include <cmath>

namespace history {

namespace {

auto FirstAtOrAfter(std::span<const ReadingSample> samples, std::int64_t atMs) {
    return std::lower_bound(samples.begin(), samples.end(), atMs,
                            [](const ReadingSample& s, std::int64_t t) { return s.atMs < t; });
}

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

    void Take(std::int64_t atMs, float value) {
        if (!filled || value < low) {
            low = value;
            lowAt = atMs;
        }
        if (!filled || value > high) {
            high = value;
            highAt = atMs;
        }
        filled = true;
    }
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
                      std::int64_t fromMs, std::int64_t toMs, int pixelColumns,
                      std::int64_t gapMs, ReducedLine& out) {
    out.points.clear();
    out.segmentStarts.clear();
    if (column >= kMaxReadingColumns || toMs < fromMs) {
        return;
    }
    const auto begin = FirstAtOrAfter(samples, fromMs);
    const auto end = std::upper_bound(
        begin, samples.end(), toMs, [](std::int64_t t, const ReadingSample& s) { return t < s.atMs; });
    const std::int64_t columns = std::max(pixelColumns, 1);
    const std::int64_t spanMs = std::max<std::int64_t>(toMs - fromMs, 1);
    const bool reduce = end - begin > 2 * columns;

    LineBuilder line(out);
    Bucket bucket;
    std::int64_t bucketColumn = -1;
    bool havePrevious = false;
    std::int64_t previousAt = 0;
    for (auto it = begin; it != end; ++it) {
        const float value = it->values[column];
        if (std::isnan(value)) {
            bucket.FlushInto(line);
            line.Break();
            havePrevious = false;
            continue;
        }
        if (havePrevious && it->atMs - previousAt > gapMs) {
            bucket.FlushInto(line);
            line.Break();
        }
        havePrevious = true;
        previousAt = it->atMs;
        if (!reduce) {
            line.Add(it->atMs, value);
            continue;
        }
        const std::int64_t pixel = (it->atMs - fromMs) * columns / spanMs;
        if (pixel != bucketColumn) {
            bucket.FlushInto(line);
            bucketColumn = pixel;
        }
        bucket.Take(it->atMs, value);
    }
    bucket.FlushInto(line);
}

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
