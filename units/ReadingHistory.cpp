/*
 * Keeps samples in a fixed ring that overwrites its oldest slot once full, plus a list of series
 * in ascending id order. Record turns a Device into a row of floats for Append. Append, under the
 * lock, opens or continues a series, writes the slot and trims series that no sample refers to.
 * Because ids only rise and each sample joins the newest series, the ring stays ordered by series
 * and then by time, which the halving searches rely on.
 */
#include "units/ReadingHistory.h"

#include <algorithm>

#include "units/DeviceHID.h"

namespace {

bool BothSaidAndDiffer(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && a != b;
}

}  // namespace

void FillInIdentity(UnitIdentity& known, const UnitIdentity& heard) {
    // Only empty fields are filled, so a later, different firmware text never replaces the one
    // already known.
    for (auto field : {&UnitIdentity::model, &UnitIdentity::firmware, &UnitIdentity::serial}) {
        if ((known.*field).empty() && !(heard.*field).empty()) {
            known.*field = heard.*field;
        }
    }
}

bool StartsNewSeries(const ReadingSeries& current, UnitKind kind, const UnitIdentity& identity) {
    return current.kind != kind || BothSaidAndDiffer(current.identity.model, identity.model) ||
           BothSaidAndDiffer(current.identity.serial, identity.serial);
}

ReadingHistory::ReadingHistory(std::size_t capacity)
    : samples_(std::max<std::size_t>(capacity, 1)) {}

void ReadingHistory::Record(const Device& unit, std::int64_t atMs) {
    const UnitKind kind = KindOf(unit);
    if (kind == UnitKind::kBridged) {
        // Copies of the texts share their storage: nothing is converted unless they changed.
        const auto& bridged = static_cast<const DeviceHID&>(unit);
        QString model = bridged.modelName.Get();
        QString serial = bridged.serialText.Get();
        QString firmware = bridged.firmwareVersionText.Get();
        // recordIdentity_ is rebuilt only when a text changed, and it persists across calls, so a
        // direct poll in between leaves it as it was.
        if (model != lastModel_ || serial != lastSerial_ || firmware != lastFirmware_) {
            recordIdentity_ = {model.toStdString(), firmware.toStdString(), serial.toStdString()};
            lastModel_ = std::move(model);
            lastSerial_ = std::move(serial);
            lastFirmware_ = std::move(firmware);
        }
    }
    const auto columns = ReadingColumnsFor(kind);
    std::array<float, kMaxReadingColumns> values{};
    const std::size_t count = std::min(columns.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<float>(columns[i].value(unit));
    }
    static const UnitIdentity kNone;
    Append(kind, kind == UnitKind::kBridged ? recordIdentity_ : kNone, atMs,
           std::span<const float>(values.data(), count));
}

void ReadingHistory::Append(UnitKind kind, const UnitIdentity& identity, std::int64_t atMs,
                            std::span<const float> values) {
    std::lock_guard lock(mutex_);
    // The first sample, or one from a different unit, opens a series with the next id. Otherwise
    // the current series picks up identity fields it lacked.
    if (series_.empty() || StartsNewSeries(series_.back(), kind, identity)) {
        series_.push_back({nextSeries_++, kind, identity});
    } else {
        FillInIdentity(series_.back().identity, identity);
    }
    std::size_t slot = 0;
    if (count_ < samples_.size()) {
        // Not full: the slot after the newest. For example, capacity 4, oldest 2 and count 3 give
        // (2 + 3) % 4 = 1.
        slot = (oldest_ + count_) % samples_.size();
        ++count_;
    } else {
        slot = oldest_;  // the oldest sample gives way
        oldest_ = (oldest_ + 1) % samples_.size();
    }
    ReadingSample& sample = samples_[slot];
    sample.atMs = atMs;
    sample.series = series_.back().id;
    sample.values.fill(kAbsent);
    std::copy_n(values.begin(), std::min(values.size(), sample.values.size()),
                sample.values.begin());
    // Trimming waits until the ring is full, because only then can a sample have been overwritten.
    if (count_ == samples_.size()) {
        DropUnusedSeries();
    }
}

const ReadingSample& ReadingHistory::At(std::size_t logical) const {
    return samples_[(oldest_ + logical) % samples_.size()];
}

void ReadingHistory::DropUnusedSeries() {
    // Series ids in the ring never fall, so every series with an id below the oldest sample's has
    // no sample left.
    const std::uint32_t oldestHeld = At(0).series;
    const auto firstHeld = std::find_if(series_.begin(), series_.end(),
                                        [&](const ReadingSeries& s) { return s.id >= oldestHeld; });
    series_.erase(series_.begin(), firstHeld);
}

std::size_t ReadingHistory::Size() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::vector<ReadingSeries> ReadingHistory::Series() const {
    std::lock_guard lock(mutex_);
    return series_;
}

std::size_t ReadingHistory::FirstNotBefore(std::uint32_t series, std::int64_t atMs) const {
    // Samples are in time order and series are numbered in that order: halve on both.
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const ReadingSample& sample = At(middle);
        // Ordered by series first, then by time. This relies on atMs not going backwards within a
        // series.
        if (sample.series < series || (sample.series == series && sample.atMs < atMs)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void ReadingHistory::Visit(std::uint32_t series, std::int64_t fromMs, std::int64_t toMs,
                           const Runs& visit) const {
    std::lock_guard lock(mutex_);
    std::size_t first = 0;
    std::size_t last = 0;  // one past
    // A reversed range leaves first and last at 0, so visit gets two empty runs.
    if (fromMs <= toMs) {
        first = FirstNotBefore(series, fromMs);
        // toMs + 1 turns the inclusive end into the first position past it. The max guard keeps
        // the addition from overflowing.
        last = FirstNotBefore(series, toMs == std::numeric_limits<std::int64_t>::max()
                                          ? toMs  // no sample is that late
                                          : toMs + 1);
        last = std::max(first, last);
    }
    const std::size_t start = (oldest_ + first) % samples_.size();
    const std::size_t length = last - first;
    // Example: capacity 10, oldest_ 8, first 0 and last 4 give start 8 and beforeWrap 2, so visit
    // gets slots 8-9 and then 0-1.
    const std::size_t beforeWrap = std::min(length, samples_.size() - start);
    const std::span<const ReadingSample> ring(samples_);
    visit(ring.subspan(start, beforeWrap), ring.subspan(0, length - beforeWrap));
}

void ReadingHistory::Copy(std::uint32_t series, std::int64_t fromMs,
                          std::vector<ReadingSample>& out) const {
    out.clear();
    std::lock_guard lock(mutex_);
    // Samples are in time order: find the first one at or after fromMs by halving.
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // This search goes by time alone across all series, relying on timestamps in the ring
        // never going backwards.
        if (At(middle).atMs < fromMs) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (std::size_t i = low; i < count_; ++i) {
        const ReadingSample& sample = At(i);
        if (sample.series == series) {
            out.push_back(sample);
        } else if (sample.series > series) {
            break;  // a series is one contiguous run
        }
    }
}
