// The history window: the readings of the session (or of a reading log read back) over time, in
// four charts on one time axis: power, temperatures, fan speed and rail voltages. Spans of 5
// minutes, 1 hour and 24 hours; the pointer shows the readings at a moment; the span shown can be
// written out as CSV with the log's columns. A log file is read on a worker thread.
#pragma once

#include <QFutureWatcher>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/HistoryCsv.h"
#include "app/HistoryReduction.h"
#include "units/ReadingHistory.h"

class HistoryChart;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

class HistoryWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr std::array<std::chrono::milliseconds, 3> kSpans{
        std::chrono::minutes(5), std::chrono::hours(1), std::chrono::hours(24)};

    // `session` must outlive the window; `logPath` is the log being written, if any.
    HistoryWindow(const ReadingHistory& session, QString logPath, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // One of kSpans, ending at the newest reading (or now, for the session's current unit).
    void ShowSpan(std::chrono::milliseconds span);
    // Reads a CSV log on a worker thread and shows it once read (CsvShown or a message).
    void OpenCsv(const QString& path);
    // Back to the readings of this session.
    void ShowSession();
    // Writes the span shown; false with `error` set when it fails.
    bool ExportCsv(const QString& path, QString* error) const;
    // Draws the charts afresh from the source.
    void Refresh();

    const std::vector<HistoryChart*>& charts() const { return charts_; }
    // The span shown, as drawn by the last refresh.
    std::int64_t shownFromMs() const { return fromMs_; }
    std::int64_t shownToMs() const { return toMs_; }
    QString statusText() const;

  signals:
    // A CSV file was read (or could not be; the status says which).
    void CsvRead();

  private:
    // A file's samples of the shown series (the session's are read in place from its ring).
    std::span<const ReadingSample> FileSamples() const;
    // The shown series' samples from fromMs to toMs, as runs, to `visit`.
    void VisitSamples(std::int64_t fromMs, std::int64_t toMs,
                      const ReadingHistory::Runs& visit) const;
    // Every chart's lines for `kind`, grouped into passes by plot width...
    void ChooseLines(UnitKind kind);
    // ...reduced from the span's samples.
    void ReduceLines(std::span<const ReadingSample> first, std::span<const ReadingSample> second);
    const ReadingSeries* ShownSeries() const;
    void FillSeriesBox();
    void ShowPointer(std::int64_t atMs);
    void ShowSummary();
    void TakeCsv();
    void AskOpenCsv();
    void AskExportCsv();

    const ReadingHistory& session_;
    QString logPath_;
    // The source shown: the session's ring, read in place at each refresh, or a file read whole.
    std::optional<HistoryData> file_;
    QString fileName_;
    std::vector<ReadingSeries> series_;
    std::uint32_t seriesId_ = 0;
    bool followNewest_ = true;
    // Kept between refreshes: every chart's reading columns and lines, reduced in one pass.
    std::vector<std::size_t> drawnColumns_;
    std::vector<history::ReducedLine*> drawnLines_;
    struct Pass {
        int width;
        std::size_t end;  // in drawnColumns_ and drawnLines_
    };
    std::vector<Pass> drawnPasses_;
    std::chrono::milliseconds span_ = kSpans.front();
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
    QString summary_;
    bool pointerShown_ = false;  // the status shows the readings under the pointer

    QFutureWatcher<history::CsvRead> reading_;
    QTimer refreshTimer_;
    QComboBox* seriesBox_ = nullptr;
    QButtonGroup* spanButtons_ = nullptr;
    QPushButton* sessionButton_ = nullptr;
    QLabel* status_ = nullptr;
    std::vector<HistoryChart*> charts_;
};
