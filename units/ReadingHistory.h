// The readings of the session, one sample per poll, for the last 24 hours: a ring of fixed size,
// allocated once, that the poll worker appends to and the window copies from. A change of unit
// starts a new series; earlier series stay until newer samples have written over them.
//
// The poll worker appends (Record); the UI thread copies (Series, Copy). Both take a short lock,
// and a copy is the reader's own, so no value is shared without it.
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

#include "units/ReadingColumns.h"

class Device;

// The most readings a kind lists (the bridged unit's).
inline constexpr std::size_t kMaxReadingColumns = 25;

// One poll: its time and the readings in ReadingColumnsFor(kind) order (not a number where absent).
struct ReadingSample {
    std::int64_t atMs = 0;  // milliseconds since the epoch, UTC
    std::uint32_t series = 0;
    std::array<float, kMaxReadingColumns> values{};
};

// One unit's run of samples: its kind and what it said about itself.
struct ReadingSeries {
    std::uint32_t id = 0;
    UnitKind kind = UnitKind::kBridged;
    UnitIdentity identity;
};

// Samples of one or more series, oldest first, each series a contiguous run.
struct HistoryData {
    std::vector<ReadingSeries> series;
    std::vector<ReadingSample> samples;
};

// Whether a sample from a unit of `kind` saying `identity` belongs to a new series after `current`.
// A kind change is a new unit; so is a different model or serial once both sides have one (a unit
// that has not yet said who it is continues its series).
bool StartsNewSeries(const ReadingSeries& current, UnitKind kind, const UnitIdentity& identity);
// Fields a series has not heard yet are taken from a later sample of it.
void FillInIdentity(UnitIdentity& known, const UnitIdentity& heard);

class ReadingHistory {
  public:
    static constexpr std::size_t kDayOfSeconds = 24 * 60 * 60;
    static constexpr float kAbsent = std::numeric_limits<float>::quiet_NaN();

    explicit ReadingHistory(std::size_t capacity = kDayOfSeconds);
    ReadingHistory(const ReadingHistory&) = delete;
    ReadingHistory& operator=(const ReadingHistory&) = delete;

    // Poll worker: the readings of the unit just polled.
    void Record(const Device& unit, std::int64_t atMs);
    // The same with the readings given, in ReadingColumnsFor(kind) order. No allocation unless a
    // series starts.
    void Append(UnitKind kind, const UnitIdentity& identity, std::int64_t atMs,
                std::span<const float> values);

    // UI thread: the series that still have samples, oldest first.
    std::vector<ReadingSeries> Series() const;
    // The samples of `series` at or after `fromMs`, oldest first, into `out` (its storage reused).
    void Copy(std::uint32_t series, std::int64_t fromMs, std::vector<ReadingSample>& out) const;
    // The samples of `series` from fromMs to toMs (both included), oldest first, read in place:
    // `visit` gets them as two runs (the second continues the first where the ring wraps, often
    // empty) while the lock is held, so it must be brief and must not call back into the ring.
    using Runs = std::function<void(std::span<const ReadingSample> first,
                                    std::span<const ReadingSample> second)>;
    void Visit(std::uint32_t series, std::int64_t fromMs, std::int64_t toMs,
               const Runs& visit) const;

    std::size_t Capacity() const { return samples_.size(); }
    std::size_t Size() const;
    // What the ring holds on the heap, its samples allocated once.
    std::size_t SampleBytes() const { return samples_.capacity() * sizeof(ReadingSample); }

  private:
    const ReadingSample& At(std::size_t logical) const;  // 0 = oldest; lock held
    // The first logical index whose sample is not before `sample` in (series, time) order; lock
    // held.
    std::size_t FirstNotBefore(std::uint32_t series, std::int64_t atMs) const;
    void DropUnusedSeries();  // lock held

    mutable std::mutex mutex_;
    std::vector<ReadingSample> samples_;
    std::size_t oldest_ = 0;
    std::size_t count_ = 0;
    std::vector<ReadingSeries> series_;  // oldest first; the last one is being appended to
    std::uint32_t nextSeries_ = 1;
    // The poll worker's own: the bridged unit's last identity as text, so an unchanged unit costs
    // no conversion.
    QString lastModel_;
    QString lastSerial_;
    QString lastFirmware_;
    UnitIdentity recordIdentity_;
};
