#include "app/ReadingLog.h"

#include <QFile>
#include <limits>
#include <span>
#include <vector>

#include "app/ReadingReport.h"
#include "units/ReadingColumns.h"

namespace {

constexpr char kSeparator = ',';

// Every reading key of both kinds, the bridged unit's first, each once.
std::vector<std::string_view> AllReadingKeys() {
    std::vector<std::string_view> keys;
    for (UnitKind kind : {UnitKind::kBridged, UnitKind::kDirect}) {
        for (const ReadingColumn& column : ReadingColumnsFor(kind)) {
            if (std::find(keys.begin(), keys.end(), column.key) == keys.end()) {
                keys.push_back(column.key);
            }
        }
    }
    return keys;
}

// A text field, quoted when it holds a separator, a quote or a line break.
std::string Field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

// One row: the time, the unit's kind and identity, then every key of both kinds, filled where the
// kind has the reading. valueAt gives a reading by its index in ReadingColumnsFor(kind).
template <typename ValueAt>
std::string RowOf(UnitKind kind, const UnitIdentity& identity, const QDateTime& at,
                  ValueAt valueAt) {
    std::string line = readingreport::Timestamp(at).toStdString();
    for (const std::string& text :
         {std::string(KindName(kind)), identity.model, identity.firmware, identity.serial}) {
        line += kSeparator + Field(text);
    }
    const auto columns = ReadingColumnsFor(kind);
    for (std::string_view key : AllReadingKeys()) {
        line += kSeparator;
        const auto column = std::find_if(columns.begin(), columns.end(),
                                         [&](const ReadingColumn& c) { return c.key == key; });
        if (column != columns.end()) {
            line += readingreport::MachineNumber(
                valueAt(static_cast<std::size_t>(column - columns.begin())));
        }
    }
    return line + '\n';
}

}  // namespace

ReadingLog::ReadingLog(QString path, Report report)
    : path_(std::move(path)), report_(std::move(report)) {}

std::string ReadingLog::Header() {
    std::string line;
    for (std::string_view key : {kTimestampKey, kKindKey, kModelKey, kFirmwareKey, kSerialKey}) {
        line += key;
        line += kSeparator;
    }
    line.pop_back();
    for (std::string_view key : AllReadingKeys()) {
        line += kSeparator;
        line += key;
    }
    return line + '\n';
}

std::string ReadingLog::Row(const Device& unit, const QDateTime& at) {
    const UnitKind kind = KindOf(unit);
    const auto columns = ReadingColumnsFor(kind);
    return RowOf(kind, IdentityOf(unit), at,
                 [&](std::size_t column) { return columns[column].value(unit); });
}

std::string ReadingLog::Row(UnitKind kind, const UnitIdentity& identity, const QDateTime& at,
                            std::span<const float> values) {
    return RowOf(kind, identity, at, [&](std::size_t column) {
        return column < values.size() ? WidenReading(values[column])
                                      : std::numeric_limits<double>::quiet_NaN();
    });
}

bool ReadingLog::Append(const Device& unit, const QDateTime& at) {
    QFile file(path_);
    // Reading is only for the last byte: writes always land at the end.
    bool written = file.open(QIODevice::ReadWrite | QIODevice::Append);
    if (written) {
        std::string text;
        const qint64 size = file.size();
        if (size == 0) {
            text = Header();
        } else {
            // A row cut short by an earlier failure (a full disk, a crash) is closed off first,
            // so it spoils no more than itself.
            char last = '\n';
            written = file.seek(size - 1) && file.getChar(&last);
            if (last != '\n') {
                text.push_back('\n');
            }
        }
        text += Row(unit, at);
        written = written &&
                  file.write(text.data(), static_cast<qint64>(text.size())) ==
                      static_cast<qint64>(text.size()) &&
                  file.flush();
        file.close();
        written = written && file.error() == QFileDevice::NoError;
    }
    if (!written && !failureReported_) {
        failureReported_ = true;
        if (report_) {
            report_(QStringLiteral("Cannot write the reading log %1: %2")
                        .arg(path_, file.errorString()));
        }
    }
    return written;
}
