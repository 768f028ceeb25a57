/*
 * Reads and writes the reading log in CSV form. ReadHistoryCsv reads line by line and joins up to
 * three more lines while a quote is open. It splits each record into fields, takes the column
 * positions from the first record, the header, and turns each whole later row into a sample. Rows
 * are grouped into series, and a new series starts wherever StartsNewSeries says so. Cut-off,
 * mis-sized, unknown-kind or badly timed rows are only counted as skipped. WriteHistoryCsv writes
 * the header and one row per sample of a single series through QSaveFile, so the target is
 * replaced only when commit succeeds.
 */
#include "app/HistoryCsv.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "app/ReadingLog.h"

namespace history {

namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
// A quoted text may hold line breaks; a quote left open by a damaged row spoils no more lines.
constexpr int kMostContinuedLines = 3;

// Splits one CSV record into its fields, undoing the quoting. False when a quote is left open.
bool SplitFields(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != kQuote) {
                field += c;
            } else if (i + 1 < line.size() && line[i + 1] == kQuote) {
                field += kQuote;
                ++i;
            } else {
                // A closing quote ends quoting but not the field, so any text after it joins the
                // same field.
                quoted = false;
            }
        } else if (c == kQuote) {
            quoted = true;
        } else if (c == kSeparator) {
            fields.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is pushed even when empty, so a, gives two fields and an empty line gives
    // one.
    fields.push_back(std::move(field));
    return !quoted;
}

std::string_view WithoutLineEnd(std::string_view line) {
    // Strips any run of CR and LF at the end, so both LF and CRLF line ends are removed.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// Where each column the reader needs sits in the file's header (-1: not there).
struct Layout {
    std::size_t fieldCount = 0;
    int timestamp = -1;
    int kind = -1;
    int model = -1;
    int firmware = -1;
    int serial = -1;
    // Per kind, the field of each of its readings, in ReadingColumnsFor order.
    std::array<std::array<int, kMaxReadingColumns>, 2> readings{};
};

int FieldOf(const std::vector<std::string>& header, std::string_view key) {
    const auto at = std::find(header.begin(), header.end(), key);
    // When a key repeats in the header, the first occurrence wins.
    return at == header.end() ? -1 : static_cast<int>(at - header.begin());
}

Layout LayoutOf(const std::vector<std::string>& header) {
    Layout layout;
    layout.fieldCount = header.size();
    layout.timestamp = FieldOf(header, ReadingLog::kTimestampKey);
    layout.kind = FieldOf(header, ReadingLog::kKindKey);
    layout.model = FieldOf(header, ReadingLog::kModelKey);
    layout.firmware = FieldOf(header, ReadingLog::kFirmwareKey);
    layout.serial = FieldOf(header, ReadingLog::kSerialKey);
    for (UnitKind kind : {UnitKind::kDirect, UnitKind::kBridged}) {
        // readings is indexed by the kind's enum value; each kind's slots start at -1 for readings
        // the header lacks.
        auto& fields = layout.readings[static_cast<std::size_t>(kind)];
        fields.fill(-1);
        const auto columns = ReadingColumnsFor(kind);
        // Columns beyond kMaxReadingColumns are left out.
        for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
            fields[i] = FieldOf(header, columns[i].key);
        }
    }
    return layout;
}

const std::string& FieldAt(const std::vector<std::string>& fields, int index) {
    // A field outside the row, or a column missing from the header, reads as an empty text.
    static const std::string kEmpty;
    return index >= 0 && static_cast<std::size_t>(index) < fields.size()
               ? fields[static_cast<std::size_t>(index)]
               : kEmpty;
}

float ReadingOf(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An empty field, a parse failure or trailing text gives kAbsent. So 12.5 gives 12.5, while
    // 12.5V and an empty field give absent.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return ReadingHistory::kAbsent;
    }
    return static_cast<float>(value);
}

// Takes one row into `read`; false when it is not a whole row.
bool TakeRow(const Layout& layout, const std::vector<std::string>& fields, CsvRead& read) {
    // A row with more or fewer fields than the header is rejected before anything is added.
    if (fields.size() != layout.fieldCount) {
        return false;
    }
    const std::string& kindText = FieldAt(fields, layout.kind);
    UnitKind kind = UnitKind::kDirect;
    // A missing kind column reads as empty text and fails both name checks, so the row is
    // rejected.
    if (kindText == KindName(UnitKind::kBridged)) {
        kind = UnitKind::kBridged;
    } else if (kindText != KindName(UnitKind::kDirect)) {
        return false;
    }
    // The timestamp must parse as ISO 8601, or the row is rejected.
    const QDateTime at = QDateTime::fromString(
        QString::fromStdString(FieldAt(fields, layout.timestamp)), Qt::ISODate);
    if (!at.isValid()) {
        return false;
    }
    const UnitIdentity identity{FieldAt(fields, layout.model), FieldAt(fields, layout.firmware),
                                FieldAt(fields, layout.serial)};
    HistoryData& data = read.data;
    // Series ids count up from 1 in order of appearance. A row that continues the last series
    // passes its identity to FillInIdentity for that series.
    if (data.series.empty() || StartsNewSeries(data.series.back(), kind, identity)) {
        data.series.push_back({static_cast<std::uint32_t>(data.series.size() + 1), kind, identity});
    } else {
        FillInIdentity(data.series.back().identity, identity);
    }
    ReadingSample& sample = data.samples.emplace_back();
    sample.atMs = at.toMSecsSinceEpoch();
    sample.series = data.series.back().id;
    // Readings that are missing from the header, or unparsable, stay kAbsent.
    sample.values.fill(ReadingHistory::kAbsent);
    const auto& readingFields = layout.readings[static_cast<std::size_t>(kind)];
    for (std::size_t i = 0; i < readingFields.size(); ++i) {
        if (readingFields[i] >= 0) {
            sample.values[i] = ReadingOf(FieldAt(fields, readingFields[i]));
        }
    }
    ++read.rows;
    return true;
}

}  // namespace

CsvRead ReadHistoryCsv(const QString& path) {
    CsvRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // On an open failure the read returns at once, with no rows and Qt's error text.
        read.error = file.errorString();
        return read;
    }
    std::vector<std::string> fields;
    Layout layout;
    bool haveHeader = false;
    std::string record;
    int continued = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // readLine keeps the line end, so a record joined over several lines keeps its inner line
        // breaks.
        record.append(line.constData(), static_cast<std::size_t>(line.size()));
        // A quoted field may hold a line break: the record goes on over the next line.
        if (!SplitFields(WithoutLineEnd(record), fields) && !file.atEnd() &&
            continued < kMostContinuedLines) {
            // At most kMostContinuedLines extra lines are joined. After that, or at the end of the
            // file, the record is handled with its quote still open.
            ++continued;
            continue;
        }
        continued = 0;
        // Only a record ending in LF counts as whole.
        const bool whole = !record.empty() && record.back() == '\n';
        if (!haveHeader) {
            // The first record handled is the header, even if blank. A blank first line lacks the
            // timestamp and kind columns, so the read ends with an error.
            layout = LayoutOf(fields);
            if (layout.timestamp < 0 || layout.kind < 0) {
                read.error = QStringLiteral("not a reading log: the header has no %1 or %2 column")
                                 .arg(QLatin1StringView(ReadingLog::kTimestampKey),
                                      QLatin1StringView(ReadingLog::kKindKey));
                return read;
            }
            haveHeader = true;
        } else if (WithoutLineEnd(record).empty()) {
            // a blank line: nothing to take
        } else if (!whole || !TakeRow(layout, fields, read)) {
            // A last line without its line end is a row still being written (or cut off): even
            // with every field there, its last reading may have lost digits, so it is not trusted.
            ++read.skipped;
        }
        record.clear();
    }
    // A file with no lines never sets the header, and gets its own error text.
    if (!haveHeader && read.error.isEmpty()) {
        read.error = QStringLiteral("the file is empty");
    }
    return read;
}

bool WriteHistoryCsv(const QString& path, const ReadingSeries& series,
                     std::span<const ReadingSample> samples, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Only the kind's own columns of each sample's values are written.
        const std::size_t columnCount = ReadingColumnsFor(series.kind).size();
        std::string text = ReadingLog::Header();
        for (const ReadingSample& sample : samples) {
            text += ReadingLog::Row(series.kind, series.identity,
                                    QDateTime::fromMSecsSinceEpoch(sample.atMs),
                                    std::span<const float>(sample.values.data(), columnCount));
        }
        // On a short write or a failed commit, the existing file stays as it was and the
        // QSaveFile's error text is reported.
        if (file.write(text.data(), static_cast<qint64>(text.size())) ==
                static_cast<qint64>(text.size()) &&
            file.commit()) {
            return true;
        }
    }
    // error may be null when the caller needs no text.
    if (error != nullptr) {
        *error = file.errorString();
    }
    return false;
}

}  // namespace history
