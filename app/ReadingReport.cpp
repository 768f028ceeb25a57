/*
 * Formats one poll of a unit's readings three ways: an aligned table for people, a fixed-width
 * follow header and rows, and a compact JSON object. Each walks ReadingColumnsFor of the unit's
 * kind in order, so follow rows line up under FollowHeader for the same kind. Times are ISO text
 * with the local offset. MachineNumber writes the shortest round-trip form of finite values and an
 * empty field otherwise.
 */
#include "app/ReadingReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace readingreport {

namespace {

constexpr std::string_view kTimestampKey = "timestamp";
constexpr int kColumnGap = 2;

QString Key(std::string_view key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

std::string Fixed(double value, int decimals) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return text.data();
}

std::string Padded(std::string_view text, std::size_t width, bool right) {
    // Text as wide as `width` or wider is returned whole and never cut.
    const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
    return right ? fill + std::string(text) : std::string(text) + fill;
}

}  // namespace

QString Timestamp(const QDateTime& at) {
    // Turning the time into a fixed offset from UTC equal to its own makes the ISO text end in
    // that offset, such as +02:00, or Z when the offset is zero.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

std::string MachineNumber(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    std::array<char, 32> text{};
    // to_chars with no format gives the shortest text that reads back as the same double, and it
    // writes no terminator, so the text ends at written.ptr.
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), written.ptr);
}

std::string Table(const Device& unit, const QDateTime& at) {
    const UnitKind kind = KindOf(unit);
    const UnitIdentity identity = IdentityOf(unit);
    // Label, value, unit.
    std::vector<std::array<std::string, 3>> rows;
    rows.push_back({"Unit", std::string(KindName(kind)), ""});
    for (const auto& [label, text] :
         {std::pair{"Model", identity.model}, std::pair{"Firmware", identity.firmware},
          std::pair{"Serial", identity.serial}}) {
        if (!text.empty()) {
            rows.push_back({label, text, ""});
        }
    }
    rows.push_back({"Time", Timestamp(at).toStdString(), ""});
    // Rows before identityRows hold texts, written left-aligned right after the label column. Rows
    // after it hold numbers, right-aligned to the widest number: for values 3.5 and 120.25,
    // numberWidth is 6, giving "   3.5".
    const std::size_t identityRows = rows.size();
    for (const ReadingColumn& column : ReadingColumnsFor(kind)) {
        rows.push_back({std::string(column.label), Fixed(column.value(unit), column.decimals),
                        std::string(column.unit)});
    }

    std::size_t labelWidth = 0;
    std::size_t numberWidth = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        labelWidth = std::max(labelWidth, rows[i][0].size());
        // Only reading rows count, so a long timestamp or serial does not widen the numbers'
        // column.
        if (i >= identityRows) {
            numberWidth = std::max(numberWidth, rows[i][1].size());
        }
    }
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [label, value, unitName] = rows[i];
        std::string line = Padded(label, labelWidth + kColumnGap, false);
        if (i < identityRows) {
            line += value;  // texts start where the numbers' column starts
        } else {
            line += Padded(value, numberWidth, true);
            if (!unitName.empty()) {
                line += ' ' + unitName;
            }
        }
        out += line + '\n';
    }
    return out;
}

namespace {

// The width of each column of the follow format: the key or the widest value it may show.
std::size_t FollowWidth(const ReadingColumn& column) {
    // Header and rows pad each column to this same width. For example, a 7-letter key gets width
    // 10, and a value wider than that pushes later columns right.
    return std::max<std::size_t>(column.key.size(), 10);
}
std::size_t TimestampWidth() {
    // Measured on the current time, so it matches rows whose timestamps carry an offset text of
    // the same length.
    return Timestamp(QDateTime::currentDateTime()).size();
}

}  // namespace

std::string FollowHeader(UnitKind kind) {
    std::string line = Padded(kTimestampKey, TimestampWidth(), false);
    for (const ReadingColumn& column : ReadingColumnsFor(kind)) {
        line += std::string(kColumnGap, ' ') + Padded(column.key, FollowWidth(column), true);
    }
    return line + '\n';
}

std::string FollowRow(const Device& unit, const QDateTime& at) {
    std::string line = Padded(Timestamp(at).toStdString(), TimestampWidth(), false);
    for (const ReadingColumn& column : ReadingColumnsFor(KindOf(unit))) {
        line += std::string(kColumnGap, ' ') +
                Padded(Fixed(column.value(unit), column.decimals), FollowWidth(column), true);
    }
    return line + '\n';
}

QByteArray Json(const Device& unit, const QDateTime& at) {
    const UnitKind kind = KindOf(unit);
    const UnitIdentity identity = IdentityOf(unit);
    const auto text = [](const std::string& value) {
        // Empty identity texts become JSON null rather than an empty string.
        return value.empty() ? QJsonValue(QJsonValue::Null)
                             : QJsonValue(QString::fromStdString(value));
    };
    QJsonObject object;
    object.insert(Key(kTimestampKey), Timestamp(at));
    object.insert(QStringLiteral("unit_kind"), Key(KindName(kind)));
    object.insert(QStringLiteral("model"), text(identity.model));
    object.insert(QStringLiteral("firmware"), text(identity.firmware));
    object.insert(QStringLiteral("serial"), text(identity.serial));
    for (const ReadingColumn& column : ReadingColumnsFor(kind)) {
        const double value = column.value(unit);
        // NaN and infinite readings become null, since JSON has no numbers for them.
        object.insert(Key(column.key),
                      std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null));
    }
    // Compact output puts the whole object on one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace readingreport
