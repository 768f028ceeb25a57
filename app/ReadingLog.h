// The CSV log of the readings: one row per poll, appended to the user's file. The header is written
// when the file is new (or empty); an existing file is never truncated. Each row is opened, written
// and closed on its own, so every row is on disk when Append returns and a file that was moved
// away is started afresh. A write that fails is reported once; later rows are still tried.
//
// The columns are the timestamp, the unit's kind and identity, and the readings of both kinds
// (empty where the unit polled does not report them), so the header fits whichever unit is shown.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "units/ReadingColumns.h"

class Device;

class ReadingLog {
  public:
    using Report = std::function<void(const QString& message)>;

    ReadingLog(QString path, Report report);

    // Returns false when the row could not be written.
    bool Append(const Device& unit, const QDateTime& at);

    // The columns before the readings.
    static constexpr std::string_view kTimestampKey = "timestamp";
    static constexpr std::string_view kKindKey = "unit_kind";
    static constexpr std::string_view kModelKey = "model";
    static constexpr std::string_view kFirmwareKey = "firmware";
    static constexpr std::string_view kSerialKey = "serial";

    static std::string Header();
    static std::string Row(const Device& unit, const QDateTime& at);
    // A row of readings kept earlier, in ReadingColumnsFor(kind) order as stored (floats).
    static std::string Row(UnitKind kind, const UnitIdentity& identity, const QDateTime& at,
                           std::span<const float> values);

  private:
    QString path_;
    Report report_;
    bool failureReported_ = false;
};
