/*
 * Tests three stages of the reading history: reduction of samples to drawable lines, CSV export
 * and import, and the history window that draws a log or a session's ring. Samples builds a
 * second-by-second bridged series whose values differ per column and per second, and can leave out
 * a run of seconds. The reduction tests pass such series to ReduceForDrawing and inspect the
 * points and segment starts it returns. The CSV tests write with WriteHistoryCsv and read back
 * with ReadHistoryCsv, checking row and skipped counts. The window tests load data, move a pointer
 * over the power chart to read the status text, and export the shown span.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/HistoryChart.h"
#include "app/HistoryCsv.h"
#include "app/HistoryReduction.h"
#include "app/HistoryWindow.h"
#include "app/ReadingLog.h"

namespace {

constexpr std::int64_t kStartMs = 1'780'000'000'000;      // whole seconds: the log keeps seconds
constexpr std::size_t kPowerColumn = 16;                  // output_power_w of the bridged unit
const UnitIdentity kUnit{"Model, \"X\"", "2.1", "SN-7"};  // quoting in the CSV

// Linear search over the kind's column list, returning the position of the first column whose key
// matches.
std::size_t ColumnOf(UnitKind kind, std::string_view key) {
    const auto columns = ReadingColumnsFor(kind);
    return static_cast<std::size_t>(
        std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.key == key; }) -
        columns.begin());
}

// One bridged sample a second; each reading a distinct function of the time.
std::vector<ReadingSample> Samples(std::size_t count, std::int64_t skipFrom = -1,
                                   std::int64_t skipTo = -1) {
    std::vector<ReadingSample> samples;
    const std::size_t columns = ReadingColumnsFor(UnitKind::kBridged).size();
    for (std::size_t i = 0; i < count; ++i) {
        // With the default -1 bounds no i satisfies i >= -1 and i < -1, so nothing is skipped.
        if (static_cast<std::int64_t>(i) >= skipFrom && static_cast<std::int64_t>(i) < skipTo) {
            continue;  // the unit was away
        }
        ReadingSample& sample = samples.emplace_back();
        // Times keep counting through a skipped run, so a vector index differs from the second
        // once a run is left out.
        sample.atMs = kStartMs + static_cast<std::int64_t>(i) * 1000;
        sample.series = 1;
        // Filled with the absent marker first, so any slot past the bridged column count stays
        // absent.
        sample.values.fill(ReadingHistory::kAbsent);
        for (std::size_t c = 0; c < columns; ++c) {
            // Quarter steps plus the column index, e.g. i=1234 and c=16 give 234*0.25+16 = 74.5;
            // such values are exact in float and have short decimal forms.
            sample.values[c] = static_cast<float>(i % 1000) * 0.25f + static_cast<float>(c);
        }
    }
    return samples;
}

// Series id 1 matches the series set on every sample above.
const ReadingSeries kBridgedSeries{1, UnitKind::kBridged, kUnit};

std::string ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

TEST(HistoryReductionTest, ASpikeIsNeverLostWhenReduced) {
    struct Case {
        std::size_t at;
        float value;
    };
    // The spike is placed at the first sample, in the middle, at the last sample, and as a
    // negative dip, so both ends and both signs are covered.
    for (const Case c :
         {Case{0, 1000.0f}, Case{43210, 1000.0f}, Case{86399, 1000.0f}, Case{50000, -1000.0f}}) {
        std::vector<ReadingSample> samples = Samples(86400);
        for (ReadingSample& sample : samples) {
            // Flattening the power column makes the planted value its only extreme.
            sample.values[kPowerColumn] = 1.0f;
        }
        samples[c.at].values[kPowerColumn] = c.value;
        history::ReducedLine line;
        history::ReduceForDrawing(samples, kPowerColumn, samples.front().atMs, samples.back().atMs,
                                  1800, history::kGapMs, line);
        // 86400 samples over 1800 columns is 48 samples per column; the bound allows two points
        // per column plus two more.
        EXPECT_LE(line.points.size(), 2u * 1800u + 2u) << "reduced to pixel columns";
        // No gap and no absent value in the series, so the line is one segment.
        EXPECT_EQ(line.segmentStarts.size(), 1u);
        const bool found =
            std::any_of(line.points.begin(), line.points.end(), [&](const QPointF& p) {
                return p.y() == static_cast<double>(c.value) &&
                       p.x() == static_cast<double>(samples[c.at].atMs);
            });
        EXPECT_TRUE(found) << "spike at " << c.at;
    }
}

// The ring hands its samples over in two runs where it wraps: the runs reduce as the whole would,
// a spike on either side of the seam kept.
TEST(HistoryReductionTest, RunsReduceAsTheWholeSpan) {
    std::vector<ReadingSample> samples = Samples(86400);
    samples[49999].values[kPowerColumn] = 5000.0f;
    samples[50000].values[kPowerColumn] = -5000.0f;
    const std::span<const ReadingSample> all(samples);
    // A seam of 0 gives an empty first run, 50000 falls between the two spikes at 49999 and 50000,
    // and 86400 gives an empty second run.
    for (std::size_t seam : {std::size_t{0}, std::size_t{50000}, std::size_t{86400}}) {
        const std::span<const ReadingSample> runs[] = {all.first(seam), all.subspan(seam)};
        // Two columns are reduced in one call; column 3 has no spike and checks that the plain
        // series also matches.
        const std::size_t columns[] = {kPowerColumn, 3};
        history::ReducedLine whole[2];
        history::ReducedLine split[2];
        history::ReducedLine* wholeOuts[] = {&whole[0], &whole[1]};
        history::ReducedLine* splitOuts[] = {&split[0], &split[1]};
        const std::int64_t from = samples.front().atMs;
        const std::int64_t to = samples.back().atMs;
        history::ReduceForDrawing(all, columns, from, to, 1800, history::kGapMs, wholeOuts);
        history::ReduceForDrawing(runs, columns, from, to, 1800, history::kGapMs, splitOuts);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(split[i].points, whole[i].points) << "seam at " << seam;
            EXPECT_EQ(split[i].segmentStarts, whole[i].segmentStarts) << "seam at " << seam;
        }
        for (float spike : {5000.0f, -5000.0f}) {
            EXPECT_TRUE(std::any_of(split[0].points.begin(), split[0].points.end(),
                                    [&](const QPointF& p) { return p.y() == spike; }))
                << spike << ", seam at " << seam;
        }
    }
}

TEST(HistoryReductionTest, GapsAndAbsentReadingsBreakTheLine) {
    // 2000 columns exceed the 1000 samples, so every sample is drawn; 100 columns force reduction.
    for (int columns : {2000, 100}) {  // every sample drawn, and reduced
        // Seconds 400 to 459 are left out and the power reading at index 800 is made absent, so
        // the line should split into three segments: before the gap, between the gap and the
        // absent reading, and after it.
        std::vector<ReadingSample> samples = Samples(1000, 400, 460);
        samples[800].values[kPowerColumn] = ReadingHistory::kAbsent;
        history::ReducedLine line;
        history::ReduceForDrawing(samples, kPowerColumn, samples.front().atMs, samples.back().atMs,
                                  columns, history::kGapMs, line);
        ASSERT_EQ(line.segmentStarts.size(), 3u) << columns << " columns";
        // The point just before the second segment's start is the last point drawn before the gap.
        const QPointF lastBeforeGap = line.points[line.segmentStarts[1] - 1];
        const QPointF firstAfterGap = line.points[line.segmentStarts[1]];
        EXPECT_LE(lastBeforeGap.x(), static_cast<double>(kStartMs + 399 * 1000));
        EXPECT_GE(firstAfterGap.x(), static_cast<double>(kStartMs + 460 * 1000));
        for (const QPointF& p : line.points) {
            EXPECT_FALSE(std::isnan(p.y()));
        }
    }
    std::vector<ReadingSample> few = Samples(10);
    history::ReducedLine line;
    // The span from 2 s to 5 s holds samples 2, 3, 4 and 5, four points, well under 500 columns.
    history::ReduceForDrawing(few, kPowerColumn, kStartMs + 2000, kStartMs + 5000, 500,
                              history::kGapMs, line);
    ASSERT_EQ(line.points.size(), 4u) << "a short span is drawn sample by sample";
    EXPECT_EQ(line.points[0], QPointF(kStartMs + 2000, few[2].values[kPowerColumn]));
}

TEST(HistoryCsvTest, ExportHasTheLogsColumnsAndReadsBackTheSame) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.csv"));
    const auto samples = Samples(86400);  // a day of rows
    QString error;
    ASSERT_TRUE(history::WriteHistoryCsv(path, kBridgedSeries, samples, &error))
        << error.toStdString();
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), ReadingLog::Header());
    // 86400 rows plus the header line give 86401 line ends.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 86401);

    const history::CsvRead read = history::ReadHistoryCsv(path);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(read.rows, 86400u);
    EXPECT_EQ(read.skipped, 0u);
    ASSERT_EQ(read.data.series.size(), 1u);
    // The model holds a comma and quotes, so reading it back intact shows the CSV quoting
    // round-trips.
    EXPECT_EQ(read.data.series[0].identity.model, kUnit.model);
    EXPECT_EQ(read.data.series[0].identity.serial, kUnit.serial);
    ASSERT_EQ(read.data.samples.size(), samples.size());
    const std::size_t columns = ReadingColumnsFor(UnitKind::kBridged).size();
    for (std::size_t i : {std::size_t{0}, std::size_t{12345}, std::size_t{86399}}) {
        EXPECT_EQ(read.data.samples[i].atMs, samples[i].atMs);
        for (std::size_t c = 0; c < columns; ++c) {
            EXPECT_EQ(read.data.samples[i].values[c], samples[i].values[c]) << i << "/" << c;
        }
    }
}

TEST(HistoryCsvTest, ADirectUnitsRowsLeaveTheBridgedColumnsEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("direct.csv"));
    ReadingSample sample;
    sample.atMs = kStartMs;
    sample.values.fill(ReadingHistory::kAbsent);
    sample.values[ColumnOf(UnitKind::kDirect, "temperature_c")] = 41.0f;
    // Direct kind with an empty identity; only the temperature column carries a value.
    ASSERT_TRUE(history::WriteHistoryCsv(path, {1, UnitKind::kDirect, {}}, {&sample, 1}, nullptr));
    const history::CsvRead read = history::ReadHistoryCsv(path);
    ASSERT_EQ(read.rows, 1u);
    EXPECT_EQ(read.data.series[0].kind, UnitKind::kDirect);
    EXPECT_EQ(read.data.samples[0].values[ColumnOf(UnitKind::kDirect, "temperature_c")], 41.0f);
    const std::string text = ReadAll(path);
    // The adjacent commas after the kind field are the empty fields of this row.
    EXPECT_NE(text.find(",direct,,,,"), std::string::npos) << text;
}

TEST(HistoryCsvTest, ALineThatIsNotAWholeRowIsLeftOut) {
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.csv"));
    ASSERT_TRUE(history::WriteHistoryCsv(whole, kBridgedSeries, Samples(10), nullptr));
    const std::string text = ReadAll(whole);
    // The text ends in a line end, so searching back from size-2 finds the end of the ninth row,
    // and one past it is the start of the last row.
    const std::size_t lastRow = text.rfind('\n', text.size() - 2) + 1;
    std::size_t thirdRow = 0;
    // Three searches step past the header and two rows, leaving thirdRow at the start of the third
    // data row.
    for (int line = 0; line < 3; ++line) {
        thirdRow = text.find('\n', thirdRow) + 1;
    }
    struct Case {
        const char* name;
        std::string text;
        std::size_t rows;
        std::size_t skipped;
    };
    const Case cases[] = {
        {"cut in its middle", text.substr(0, lastRow + 30), 9, 1},
        {"cut before its line end", text.substr(0, text.size() - 1), 9, 1},
        {"a short row inside", text.substr(0, lastRow) + "garbage,1,2\n" + text.substr(lastRow), 10,
         1},
        {"a bad time", text.substr(0, lastRow) + "yesterday" + text.substr(text.find(',', lastRow)),
         9, 1},
        // The open quote takes the next lines as part of its text, but only a few.
        {"a quote left open", text.substr(0, thirdRow) + "garbage,\"open\n" + text.substr(thirdRow),
         7, 1},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("case.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text.data(), static_cast<qint64>(c.text.size()));
        file.close();
        const history::CsvRead read = history::ReadHistoryCsv(path);
        // A malformed line only raises the skipped count; an error is reported just for the
        // missing file below.
        EXPECT_TRUE(read.error.isEmpty()) << c.name;
        EXPECT_EQ(read.rows, c.rows) << c.name;
        EXPECT_EQ(read.skipped, c.skipped) << c.name;
    }
    const history::CsvRead missing = history::ReadHistoryCsv(dir.filePath(QStringLiteral("none")));
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(HistoryWindowTest, ShowsALogReadBackWithItsGapAndExportsTheShownSpan) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.csv"));
    // 20 minutes, the unit away for a minute in the last five.
    ASSERT_TRUE(history::WriteHistoryCsv(log, kBridgedSeries, Samples(1200, 1000, 1060), nullptr));
    ReadingHistory session(16);
    HistoryWindow window(session, log);
    window.resize(1200, 900);
    window.show();
    bool read = false;
    QEventLoop loop;
    // The read finishes asynchronously; the loop waits for CsvRead, with a 20 s timer as a guard
    // so that read stays false if it never comes.
    QObject::connect(&window, &HistoryWindow::CsvRead, &loop, [&] {
        read = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    window.OpenCsv(log);
    loop.exec();
    ASSERT_TRUE(read);
    EXPECT_EQ(window.shownToMs(), kStartMs + 1199 * 1000);
    // The default span is five minutes back from the last sample at 1199 s, so the shown span
    // starts at 899 s; pointAt maps seconds from that start.
    EXPECT_EQ(window.shownToMs() - window.shownFromMs(), 5 * 60 * 1000);
    EXPECT_EQ(window.charts().front()->DrawnSegments("output_power_w"), 2) << "the gap stays a gap";
    EXPECT_EQ(window.charts().front()->DrawnSegments("output_power_estimate_w"), 0)
        << "the direct unit's reading is not drawn for a bridged unit";

    // The pointer over the chart shows the readings at that moment; over the gap, none.
    HistoryChart& power = *window.charts().front();
    auto pointAt = [&](std::int64_t second) {
        const QRectF plot = power.chart()->plotArea();
        // For example, second 950 gives 51/300 = 0.17 of the plot width, and 1030 falls inside the
        // gap from 1000 to 1059.
        const double share = static_cast<double>(second - 899) / 300.0;
        const QPoint at(static_cast<int>(plot.left() + plot.width() * share),
                        static_cast<int>(plot.center().y()));
        QMouseEvent move(QEvent::MouseMove, at, power.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(power.viewport(), &move);
        return window.statusText().toStdString();
    };
    EXPECT_NE(pointAt(950).find("Output power"), std::string::npos);
    EXPECT_NE(pointAt(1030).find("no reading"), std::string::npos);

    const QString exported = dir.filePath(QStringLiteral("export.csv"));
    QString error;
    ASSERT_TRUE(window.ExportCsv(exported, &error)) << error.toStdString();
    const history::CsvRead back = history::ReadHistoryCsv(exported);
    // Seconds 899 to 1199 inclusive are 301 rows, less the 60 missing ones, giving 241.
    EXPECT_EQ(back.rows, 301u - 60u) << "the 5 minutes shown, without the minute away";
    EXPECT_EQ(ReadAll(exported).substr(0, ReadingLog::Header().size()), ReadingLog::Header());

    window.ShowSpan(std::chrono::hours(24));
    EXPECT_EQ(window.shownToMs() - window.shownFromMs(), 24 * 3600 * 1000);
    ASSERT_TRUE(window.ExportCsv(exported, &error));
    // A 24 hour span covers all 1200 seconds, less the 60 missing.
    EXPECT_EQ(history::ReadHistoryCsv(exported).rows, 1200u - 60u);
}

// The session's readings are read in place from its ring, here wrapped round: the gap, the
// readings under the pointer and the export of the shown span come from it.
TEST(HistoryWindowTest, ShowsTheSessionFromItsRingAcrossTheWrap) {
    ReadingHistory session(400);
    // Times are tied to the clock: the newest appended sample is one second before now.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const std::int64_t start = now - 600 * 1000;
    const std::size_t columns = ReadingColumnsFor(UnitKind::kBridged).size();
    for (std::int64_t i = 0; i < 600; ++i) {
        if (i >= 450 && i < 510) {
            continue;  // a minute away
        }
        // Every column holds i, so the status at second 400 reads a power of 400.
        std::vector<float> values(columns, static_cast<float>(i));
        session.Append(UnitKind::kBridged, kUnit, start + i * 1000, values);
    }
    HistoryWindow window(session, QString());
    window.resize(1200, 900);
    window.show();
    window.ShowSpan(std::chrono::minutes(5));
    EXPECT_EQ(window.charts().front()->DrawnSegments("output_power_w"), 2) << "the gap stays a gap";

    HistoryChart& power = *window.charts().front();
    auto pointAt = [&](std::int64_t atMs) {
        const QRectF plot = power.chart()->plotArea();
        // The share comes from the window's own span, because that span depends on the current
        // time.
        const double share = static_cast<double>(atMs - window.shownFromMs()) /
                             static_cast<double>(window.shownToMs() - window.shownFromMs());
        // Rounding lands the pointer on the pixel nearest the wanted time instead of truncating
        // toward the left.
        const QPoint at(static_cast<int>(std::lround(plot.left() + plot.width() * share)),
                        static_cast<int>(plot.center().y()));
        QMouseEvent move(QEvent::MouseMove, at, power.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(power.viewport(), &move);
        return window.statusText().toStdString();
    };
    EXPECT_NE(pointAt(start + 400 * 1000).find("Output power 400"), std::string::npos)
        << pointAt(start + 400 * 1000);
    // Second 480 lies in the left-out run from 450 to 509.
    EXPECT_NE(pointAt(start + 480 * 1000).find("no reading"), std::string::npos);

    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("export.csv"));
    QString error;
    ASSERT_TRUE(window.ExportCsv(exported, &error)) << error.toStdString();
    std::size_t shown = 0;
    // The expected row count is worked out independently: every appended second whose time lies
    // inside the shown span.
    for (std::int64_t i = 0; i < 600; ++i) {
        const std::int64_t at = start + i * 1000;
        shown += (i < 450 || i >= 510) && at >= window.shownFromMs() && at <= window.shownToMs();
    }
    EXPECT_EQ(history::ReadHistoryCsv(exported).rows, shown) << "the span shown, from the ring";
}

}  // namespace
