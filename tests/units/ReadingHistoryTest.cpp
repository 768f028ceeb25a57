/*
 * Tests ReadingHistory, a fixed-capacity ring of samples grouped into series by unit kind and
 * identity. The tests cover the order after wrapping, the in-place Visit that hands over the
 * ring's two spans, NaN for columns a kind does not fill, the rule that starts a series, and that
 * copies taken while another thread appends stay whole and ordered. The helpers fill every reading
 * of a sample with its time, so a mixed or torn sample shows.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include "units/ReadingHistory.h"

namespace {

// The two identities differ only in the serial.
const UnitIdentity kUnitA{"Model A", "1.0", "A-1"};
const UnitIdentity kUnitB{"Model A", "1.0", "B-2"};

// The readings of a sample encode its time, so a torn copy shows.
std::array<float, kMaxReadingColumns> ReadingsAt(std::int64_t atMs) {
    std::array<float, kMaxReadingColumns> values{};
    values.fill(static_cast<float>(atMs));
    return values;
}

// Appends a sample whose readings all equal atMs, for a bridged unit A unless the caller says
// otherwise.
void AppendAt(ReadingHistory& history, std::int64_t atMs, UnitKind kind = UnitKind::kBridged,
              const UnitIdentity& identity = kUnitA) {
    const auto values = ReadingsAt(atMs);
    history.Append(kind, identity, atMs, values);
}

std::vector<std::int64_t> TimesOf(const ReadingHistory& history, std::uint32_t series,
                                  std::int64_t fromMs = 0) {
    std::vector<ReadingSample> samples;
    history.Copy(series, fromMs, samples);
    std::vector<std::int64_t> times;
    for (const ReadingSample& sample : samples) {
        times.push_back(sample.atMs);
    }
    return times;
}

// Eight samples go into a capacity of 5, so the three oldest are dropped, and SampleBytes counts
// the five held samples.
TEST(ReadingHistoryTest, WrapsAroundKeepingTheNewestInOrder) {
    ReadingHistory history(5);
    for (std::int64_t t = 1; t <= 8; ++t) {
        AppendAt(history, t * 1000);
    }
    EXPECT_EQ(history.Size(), 5u);
    const auto series = history.Series();
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(TimesOf(history, series[0].id),
              (std::vector<std::int64_t>{4000, 5000, 6000, 7000, 8000}));
    EXPECT_EQ(TimesOf(history, series[0].id, 6500), (std::vector<std::int64_t>{7000, 8000}));
    EXPECT_EQ(history.SampleBytes(), 5 * sizeof(ReadingSample));
}

// Read in place: the ring's two parts where it wraps, cut to the series and the times asked.
TEST(ReadingHistoryTest, VisitGivesTheSeriesSpanInPlaceAcrossTheWrap) {
    // Nine appends into six slots: 7000, 8000 and 9000 overwrite slots 0 to 2, so oldest to newest
    // runs from slot 3 to the end (4000 to 6000) and then from slot 0 (7000 to 9000), which is two
    // spans.
    ReadingHistory history(6);
    AppendAt(history, 1000, UnitKind::kDirect, {});
    for (std::int64_t t = 2; t <= 9; ++t) {
        AppendAt(history, t * 1000);
    }
    const auto series = history.Series();
    ASSERT_EQ(series.size(), 1u) << "the direct unit's sample is written over";
    struct Case {
        std::int64_t fromMs;
        std::int64_t toMs;
        std::vector<std::int64_t> times;
    };
    const Case cases[] = {
        {0, std::numeric_limits<std::int64_t>::max(), {4000, 5000, 6000, 7000, 8000, 9000}},
        {5500, 8000, {6000, 7000, 8000}},
        {7000, 7000, {7000}},
        {9500, 20000, {}},
        {8000, 5000, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> times;
        std::size_t runs = 0;
        history.Visit(
            series[0].id, c.fromMs, c.toMs,
            [&](std::span<const ReadingSample> first, std::span<const ReadingSample> second) {
                for (auto run : {first, second}) {
                    runs += run.empty() ? 0 : 1;
                    for (const ReadingSample& sample : run) {
                        times.push_back(sample.atMs);
                    }
                }
            });
        EXPECT_EQ(times, c.times) << c.fromMs << ".." << c.toMs;
        if (c.times.size() == 6) {
            EXPECT_EQ(runs, 2u) << "the whole series lies across the wrap";
        }
    }
    std::size_t other = 0;
    history.Visit(series[0].id + 1, 0, std::numeric_limits<std::int64_t>::max(),
                  [&](std::span<const ReadingSample> first, std::span<const ReadingSample> second) {
                      other = first.size() + second.size();
                  });
    EXPECT_EQ(other, 0u) << "a series the ring does not hold has no samples";
}

// Only three readings are given; every column past them is NaN, and the last given value, at index
// 2, is kept.
TEST(ReadingHistoryTest, ReadingsAKindLacksAreAbsent) {
    ReadingHistory history(4);
    const std::array<float, 3> few{1.0f, 2.0f, 3.0f};
    history.Append(UnitKind::kDirect, {}, 1000, few);
    std::vector<ReadingSample> samples;
    history.Copy(history.Series()[0].id, 0, samples);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].values[2], 3.0f);
    EXPECT_TRUE(std::isnan(samples[0].values[3]));
}

// Eight appends into six slots: 1000 and 2000 are overwritten, and the series that held only them
// drops out of Series. The list runs from the oldest series to the newest.
TEST(ReadingHistoryTest, AUnitChangeStartsANewSeriesAndTheOldOneStaysUntilWrittenOver) {
    ReadingHistory history(6);
    AppendAt(history, 1000, UnitKind::kBridged, {});  // not yet said who it is
    AppendAt(history, 2000, UnitKind::kBridged, kUnitA);
    AppendAt(history, 3000, UnitKind::kDirect, {});
    AppendAt(history, 4000, UnitKind::kBridged, kUnitB);
    AppendAt(history, 9000, UnitKind::kBridged, kUnitB);  // back after a gap: same series
    auto series = history.Series();
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].identity.serial, "A-1") << "the first sample's empty identity is filled in";
    EXPECT_EQ(TimesOf(history, series[0].id), (std::vector<std::int64_t>{1000, 2000}));
    EXPECT_EQ(series[1].kind, UnitKind::kDirect);
    EXPECT_EQ(TimesOf(history, series[1].id), (std::vector<std::int64_t>{3000}));
    EXPECT_EQ(TimesOf(history, series[2].id), (std::vector<std::int64_t>{4000, 9000}));

    for (std::int64_t t = 10; t <= 12; ++t) {
        AppendAt(history, t * 1000, UnitKind::kBridged, kUnitB);
    }
    series = history.Series();
    ASSERT_EQ(series.size(), 2u) << "unit A's samples are all written over";
    EXPECT_EQ(series[0].kind, UnitKind::kDirect);
    EXPECT_EQ(TimesOf(history, series[0].id), (std::vector<std::int64_t>{3000}));
}

// A series changes only for another kind, or for a known identity with another model or serial: an
// empty identity or a new firmware version keeps the series.
TEST(ReadingHistoryTest, SeriesRule) {
    const ReadingSeries bridgedA{1, UnitKind::kBridged, kUnitA};
    struct Case {
        UnitKind kind;
        UnitIdentity identity;
        bool starts;
    };
    const Case cases[] = {
        {UnitKind::kBridged, kUnitA, false},
        {UnitKind::kBridged, {}, false},                         // identity not read yet
        {UnitKind::kBridged, {"Model A", "1.1", "A-1"}, false},  // firmware updated
        {UnitKind::kBridged, kUnitB, true},
        {UnitKind::kBridged, {"Model Z", "", ""}, true},
        {UnitKind::kDirect, {}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsNewSeries(bridgedA, c.kind, c.identity), c.starts)
            << c.identity.model << "/" << c.identity.serial;
    }
}

// The poll worker appends while the window copies: every copy is in time order and no sample is
// torn (its readings all match its time).
TEST(ReadingHistoryTest, CopiesWhileAppendingAreWholeAndOrdered) {
    // 20000 appends into 500 slots, with the identity changing at 10000, so series start and get
    // overwritten while copies run.
    ReadingHistory history(500);
    std::atomic<bool> done{false};
    std::thread poll([&] {
        for (std::int64_t t = 1; t <= 20000; ++t) {
            AppendAt(history, t, UnitKind::kBridged, t < 10000 ? kUnitA : kUnitB);
        }
        done = true;
    });
    std::vector<ReadingSample> samples;
    int copies = 0;
    int torn = 0;
    int outOfOrder = 0;
    // The loop runs at least once, even if the worker finishes before the first copy.
    while (!done.load() || copies == 0) {
        for (const ReadingSeries& series : history.Series()) {
            history.Copy(series.id, 0, samples);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Times up to 20000 are exact in a float, so any mismatch between the last column
                // and atMs means the sample was torn.
                torn += samples[i].values.back() != static_cast<float>(samples[i].atMs) ? 1 : 0;
                outOfOrder += i > 0 && samples[i - 1].atMs >= samples[i].atMs ? 1 : 0;
            }
            // Read in place as well: the same while the lock is held.
            history.Visit(
                series.id, 0, std::numeric_limits<std::int64_t>::max(),
                [&](std::span<const ReadingSample> first, std::span<const ReadingSample> second) {
                    std::int64_t previous = 0;
                    for (auto run : {first, second}) {
                        for (const ReadingSample& sample : run) {
                            torn += sample.values.back() != static_cast<float>(sample.atMs) ? 1 : 0;
                            outOfOrder += previous >= sample.atMs ? 1 : 0;
                            previous = sample.atMs;
                        }
                    }
                });
        }
        ++copies;
    }
    poll.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(history.Size(), 500u);
    // The newest series ends with the last sample appended.
    EXPECT_EQ(TimesOf(history, history.Series().back().id).back(), 20000);
}

}  // namespace
