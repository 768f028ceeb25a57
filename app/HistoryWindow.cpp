/*
 * Shows the readings of one series in four stacked charts, either live from the session's
 * ReadingHistory or from a CSV file read on a worker thread. Refresh is the hub: it rebuilds the
 * series list, fixes the time span, has ChooseLines group the charts' lines by plot width, and
 * reduces the visited samples into those lines before the charts redraw. A one-second timer
 * refreshes only while the session is shown. Moving the pointer over a chart puts that moment's
 * readings in the status line, and leaving the chart restores the summary Refresh keeps in
 * summary_.
 */
#include "app/HistoryWindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/HistoryChart.h"
#include "app/HistoryReduction.h"
#include "render/GaugePalette.h"

namespace {

// The window size in 96-DPI pixels. The constructor scales it by the screen's logical DPI, so at
// 144 DPI the window opens at 1650 by 1230.
constexpr int kWidth = 1100;  // at 96 DPI
constexpr int kHeight = 820;
constexpr double kBaseDpi = 96.0;
const QColor kWindowBackground(0x16, 0x18, 0x1C);
const QColor kWindowText(0xDC, 0xDC, 0xDC);
const QColor kControlBackground(0x26, 0x29, 0x30);

// Takes a gauge colour given as one packed ARGB value, alpha included.
QColor Gauge(std::uint32_t argb) {
    return QColor::fromRgba(argb);
}

// The four charts, top to bottom, and the readings each shows where the unit has them.
std::vector<std::vector<HistoryChart::Line>> ChartLines() {
    return {
        {{"output_power_w", Gauge(render::kPowerArgb)},
         {"output_power_estimate_w", Gauge(render::kPowerArgb)},
         {"ac_input_power_w", QColor(0xFF, 0xCC, 0x00)}},
        {{"temperature_c", Gauge(render::kTemperatureArgb)},
         {"hv_side_temperature_c", QColor(0xB0, 0xFF, 0x60)},
         {"lv_side_temperature_c", QColor(0x20, 0xC0, 0xA0)}},
        {{"fan_speed_rpm", Gauge(render::kFanArgb)}},
        {{"rail_12v_voltage_v", QColor(0xFF, 0xCC, 0x00)},
         {"rail_5v_voltage_v", QColor(0xFF, 0x5C, 0x8A)},
         {"rail_3v3_voltage_v", QColor(0x7F, 0xB2, 0xFF)},
         {"rail_5vsb_voltage_v", QColor(0xC8, 0x90, 0xFF)},
         {"rail_minus12v_voltage_v", QColor(0xFF, 0x80, 0x40)}},
    };
}

// Builds the QString from the view's pointer and length, so the view needs no terminating null.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Spans under an hour are named in minutes, longer ones in whole hours truncated, so 90 minutes
// would read as 1 h.
QString SpanName(std::chrono::milliseconds span) {
    using namespace std::chrono;
    return span < hours(1) ? QStringLiteral("%1 min").arg(duration_cast<minutes>(span).count())
                           : QStringLiteral("%1 h").arg(duration_cast<hours>(span).count());
}

// Builds "id: kind", adding the model and then the serial in parentheses, each only when it is
// non-empty.
QString SeriesName(const ReadingSeries& series) {
    QString name = QStringLiteral("%1: %2").arg(series.id).arg(Text(KindName(series.kind)));
    if (!series.identity.model.empty()) {
        name += QStringLiteral(" %1").arg(QString::fromStdString(series.identity.model));
    }
    if (!series.identity.serial.empty()) {
        name += QStringLiteral(" (%1)").arg(QString::fromStdString(series.identity.serial));
    }
    return name;
}

// Local time to the second, used in both the summary and the pointer text.
QString Moment(std::int64_t atMs) {
    return QDateTime::fromMSecsSinceEpoch(atMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

HistoryWindow::HistoryWindow(const ReadingHistory& session, QString logPath, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), logPath_(std::move(logPath)) {
    setWindowTitle(QStringLiteral("历史曲线"));
    const double scale = logicalDpiX() / kBaseDpi;
    resize(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
    QPalette dark = palette();
    dark.setColor(QPalette::Window, kWindowBackground);
    dark.setColor(QPalette::WindowText, kWindowText);
    dark.setColor(QPalette::Base, kControlBackground);
    dark.setColor(QPalette::Button, kControlBackground);
    dark.setColor(QPalette::ButtonText, kWindowText);
    dark.setColor(QPalette::Text, kWindowText);
    setPalette(dark);
    setAutoFillBackground(true);

    auto* bar = new QHBoxLayout();
    seriesBox_ = new QComboBox(this);
    seriesBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(seriesBox_);
    // Each span button uses its index in kSpans as its id, and idClicked hands that id back to
    // ShowSpan. The button equal to span_ starts checked.
    spanButtons_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < kSpans.size(); ++i) {
        auto* button = new QPushButton(SpanName(kSpans[i]), this);
        button->setCheckable(true);
        button->setChecked(kSpans[i] == span_);
        spanButtons_->addButton(button, static_cast<int>(i));
        bar->addWidget(button);
    }
    bar->addStretch();
    // The log button appears only when a log path was given.
    if (!logPath_.isEmpty()) {
        auto* openLog = new QPushButton(QStringLiteral("Open log"), this);
        openLog->setToolTip(logPath_);
        connect(openLog, &QPushButton::clicked, this, [this] { OpenCsv(logPath_); });
        bar->addWidget(openLog);
    }
    auto* openCsv = new QPushButton(QStringLiteral("Open CSV..."), this);
    sessionButton_ = new QPushButton(QStringLiteral("This session"), this);
    // Hidden until a file is shown; it leads back to the live session.
    sessionButton_->hide();
    auto* exportCsv = new QPushButton(QStringLiteral("Export CSV"), this);
    bar->addWidget(openCsv);
    bar->addWidget(sessionButton_);
    bar->addWidget(exportCsv);

    status_ = new QLabel(this);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(status_);
    const auto lines = ChartLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Every chart's pointer signals drive the shared status line and time mark. Only the last
        // chart gets true as its second argument.
        auto* chart = new HistoryChart(lines[i], i + 1 == lines.size(), this);
        charts_.push_back(chart);
        layout->addWidget(chart, 1);
        connect(chart, &HistoryChart::PointerAt, this, &HistoryWindow::ShowPointer);
        connect(chart, &HistoryChart::PointerLeft, this, &HistoryWindow::ShowSummary);
    }

    connect(spanButtons_, &QButtonGroup::idClicked, this,
            [this](int id) { ShowSpan(kSpans[static_cast<std::size_t>(id)]); });
    // Picking the last entry keeps following the newest series, so a unit that appears later is
    // switched to on the next refresh. Any other pick pins that id.
    connect(seriesBox_, &QComboBox::activated, this, [this](int index) {
        seriesId_ = seriesBox_->itemData(index).toUInt();
        followNewest_ = index + 1 == seriesBox_->count();
        Refresh();
    });
    connect(openCsv, &QPushButton::clicked, this, &HistoryWindow::AskOpenCsv);
    connect(sessionButton_, &QPushButton::clicked, this, &HistoryWindow::ShowSession);
    connect(exportCsv, &QPushButton::clicked, this, &HistoryWindow::AskExportCsv);
    // TakeCsv runs on the GUI thread once the worker's read has finished.
    connect(&reading_, &QFutureWatcherBase::finished, this, &HistoryWindow::TakeCsv);
    refreshTimer_.setInterval(std::chrono::seconds(1));
    // A file does not change once it is read, so only the session view is refreshed each second.
    connect(&refreshTimer_, &QTimer::timeout, this, [this] {
        if (!file_) {
            Refresh();
        }
    });
    refreshTimer_.start();
    Refresh();
}

// A file still being read is left to finish on its own: its result is simply not taken.
HistoryWindow::~HistoryWindow() = default;

// A span not found in kSpans leaves the buttons' checked state as it was, but that span is still
// shown.
void HistoryWindow::ShowSpan(std::chrono::milliseconds span) {
    span_ = span;
    for (std::size_t i = 0; i < kSpans.size(); ++i) {
        if (kSpans[i] == span) {
            spanButtons_->button(static_cast<int>(i))->setChecked(true);
        }
    }
    Refresh();
}

void HistoryWindow::ShowSession() {
    // Drops the file data and returns to the live session, following its newest series.
    file_.reset();
    fileName_.clear();
    followNewest_ = true;
    sessionButton_->hide();
    Refresh();
}

const ReadingSeries* HistoryWindow::ShownSeries() const {
    const auto at = std::find_if(series_.begin(), series_.end(),
                                 [&](const ReadingSeries& s) { return s.id == seriesId_; });
    return at == series_.end() ? nullptr : &*at;
}

std::span<const ReadingSample> HistoryWindow::FileSamples() const {
    if (!file_) {
        return {};
    }
    // A file's series are contiguous runs numbered in order.
    const auto& all = file_->samples;
    // Two partition points bound the samples of seriesId_; an id with no samples gives an empty
    // span.
    const auto first = std::partition_point(
        all.begin(), all.end(), [&](const ReadingSample& s) { return s.series < seriesId_; });
    const auto last = std::partition_point(
        first, all.end(), [&](const ReadingSample& s) { return s.series == seriesId_; });
    return {first, last};
}

void HistoryWindow::VisitSamples(std::int64_t fromMs, std::int64_t toMs,
                                 const ReadingHistory::Runs& visit) const {
    if (!file_) {
        session_.Visit(seriesId_, fromMs, toMs, visit);
        return;
    }
    const auto samples = FileSamples();
    const auto first =
        std::lower_bound(samples.begin(), samples.end(), fromMs,
                         [](const ReadingSample& s, std::int64_t t) { return s.atMs < t; });
    const auto last =
        std::upper_bound(first, samples.end(), toMs,
                         [](std::int64_t t, const ReadingSample& s) { return t < s.atMs; });
    visit({first, last}, {});
}

void HistoryWindow::FillSeriesBox() {
    // The box is rebuilt only when an id or a name differs. On each one-second refresh an
    // unchanged list keeps its entries and the current pick.
    bool same = seriesBox_->count() == static_cast<int>(series_.size());
    for (int i = 0; same && i < seriesBox_->count(); ++i) {
        same = seriesBox_->itemData(i).toUInt() == series_[static_cast<std::size_t>(i)].id &&
               seriesBox_->itemText(i) == SeriesName(series_[static_cast<std::size_t>(i)]);
    }
    if (!same) {
        seriesBox_->clear();
        for (const ReadingSeries& series : series_) {
            seriesBox_->addItem(SeriesName(series), series.id);
        }
    }
    // When the shown id is gone, or the newest series is followed, the last series is taken. With
    // no series the id becomes 0, findData finds no entry and nothing is selected.
    if (ShownSeries() == nullptr || followNewest_) {
        seriesId_ = series_.empty() ? 0 : series_.back().id;
    }
    seriesBox_->setCurrentIndex(seriesBox_->findData(seriesId_));
    seriesBox_->setEnabled(!series_.empty());
}

void HistoryWindow::Refresh() {
    series_ = file_ ? file_->series : session_.Series();
    FillSeriesBox();
    const ReadingSeries* series = ShownSeries();
    constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
    // The session's current unit is shown up to now; an ended series or a file up to its end.
    std::int64_t end = QDateTime::currentMSecsSinceEpoch();
    // series_ is non-empty here because series was found in it. For a file or an ended series, the
    // end is the last sample's time: the second run's last sample if it has any, else the first
    // run's.
    if (series != nullptr && (file_ || series->id != series_.back().id)) {
        VisitSamples(
            std::numeric_limits<std::int64_t>::min(), kAll,
            [&](std::span<const ReadingSample> first, std::span<const ReadingSample> second) {
                if (!second.empty()) {
                    end = second.back().atMs;
                } else if (!first.empty()) {
                    end = first.back().atMs;
                }
            });
    }
    toMs_ = end;
    // The span reaches back from that end: a 10 min span ending at t covers t - 600000 to t.
    fromMs_ = end - span_.count();
    const UnitKind kind = series != nullptr ? series->kind : UnitKind::kBridged;
    ChooseLines(kind);
    std::size_t shown = 0;
    if (series != nullptr) {
        // The ring is read in place under its lock: only the reduction runs while it is held.
        VisitSamples(
            fromMs_, kAll,
            [&](std::span<const ReadingSample> first, std::span<const ReadingSample> second) {
                // shown counts every visited sample from fromMs_ on, before the reduction trims at
                // toMs_.
                shown = first.size() + second.size();
                ReduceLines(first, second);
            });
    } else {
        // With no series the lines are still reduced, from no samples, so every drawn line is
        // cleared.
        ReduceLines({}, {});
    }
    for (HistoryChart* chart : charts_) {
        chart->ShowLines(fromMs_, toMs_);
    }
    summary_ =
        QStringLiteral("%1 — %2 to %3, %4 readings")
            .arg(file_ ? fileName_ : QStringLiteral("This session"), Moment(fromMs_), Moment(toMs_))
            .arg(shown);
    // While the pointer text is showing, the new summary waits in summary_ until ShowSummary puts
    // it back.
    if (!pointerShown_) {
        status_->setText(summary_);
    }
}

void HistoryWindow::ChooseLines(UnitKind kind) {
    // The charts share their width (the same insets), so one pass serves them all; charts of
    // another width get a pass of their own.
    drawnColumns_.clear();
    drawnLines_.clear();
    drawnPasses_.clear();
    // Each chart is handled once, in the pass of the first chart with its width. Widths 800, 800,
    // 760, 800 give a pass of width 800 over charts 0, 1 and 3, then a pass of width 760 over
    // chart 2. Each pass records where its lines end in drawnColumns_.
    for (std::size_t i = 0; i < charts_.size(); ++i) {
        const int width = charts_[i]->PlotWidth();
        bool done = false;
        for (std::size_t j = 0; j < i && !done; ++j) {
            done = charts_[j]->PlotWidth() == width;
        }
        if (done) {
            continue;
        }
        for (std::size_t j = i; j < charts_.size(); ++j) {
            if (charts_[j]->PlotWidth() == width) {
                charts_[j]->ChooseLines(kind, drawnColumns_, drawnLines_);
            }
        }
        drawnPasses_.push_back({width, drawnColumns_.size()});
    }
}

void HistoryWindow::ReduceLines(std::span<const ReadingSample> first,
                                std::span<const ReadingSample> second) {
    // Each pass reduces its slice of drawnColumns_ and drawnLines_, from the previous pass's end
    // to its own, at that pass's width. The two ring parts are passed as consecutive runs.
    const std::span<const ReadingSample> runs[] = {first, second};
    const std::span<const std::size_t> columns(drawnColumns_);
    const std::span<history::ReducedLine* const> lines(drawnLines_);
    std::size_t begin = 0;
    for (const Pass& pass : drawnPasses_) {
        history::ReduceForDrawing(runs, columns.subspan(begin, pass.end - begin), fromMs_, toMs_,
                                  pass.width, history::kGapMs,
                                  lines.subspan(begin, pass.end - begin));
        begin = pass.end;
    }
}

QString HistoryWindow::statusText() const {
    return status_->text();
}

void HistoryWindow::ShowPointer(std::int64_t atMs) {
    const ReadingSeries* series = ShownSeries();
    std::optional<ReadingSample> sample;
    if (series != nullptr) {
        // Only samples within kGapMs of the pointer are visited. The nearest sample of each run is
        // compared, and on an equal distance the first run's sample is kept.
        VisitSamples(
            atMs - history::kGapMs, atMs + history::kGapMs,
            [&](std::span<const ReadingSample> first, std::span<const ReadingSample> second) {
                for (auto run : {first, second}) {
                    const ReadingSample* near = history::SampleNear(run, atMs, history::kGapMs);
                    if (near != nullptr && (!sample || std::llabs(near->atMs - atMs) <
                                                           std::llabs(sample->atMs - atMs))) {
                        sample = *near;
                    }
                }
            });
    }
    QString text;
    if (!sample) {
        text = QStringLiteral("%1   no reading").arg(Moment(atMs));
    } else {
        text = Moment(sample->atMs);
        const auto columns = ReadingColumnsFor(series->kind);
        // Readings are listed in chart order, each matched by key to a column of the series kind.
        // Keys the kind lacks and NaN readings are left out. values is indexed by the column's
        // position in ReadingColumnsFor.
        for (const auto& chartLines : ChartLines()) {
            for (const HistoryChart::Line& line : chartLines) {
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    if (columns[i].key == line.key && !std::isnan(sample->values[i])) {
                        text += QStringLiteral("   %1 %2 %3")
                                    .arg(Text(columns[i].label))
                                    .arg(static_cast<double>(sample->values[i]), 0, 'f',
                                         columns[i].decimals)
                                    .arg(Text(columns[i].unit));
                    }
                }
            }
        }
    }
    // Marks the pointer as shown so Refresh stops overwriting the status line, and puts the same
    // time mark on every chart.
    pointerShown_ = true;
    status_->setText(text);
    for (HistoryChart* chart : charts_) {
        chart->SetMark(atMs);
    }
}

void HistoryWindow::ShowSummary() {
    // Clears the mark on every chart and puts the latest summary back.
    pointerShown_ = false;
    status_->setText(summary_);
    for (HistoryChart* chart : charts_) {
        chart->SetMark(std::nullopt);
    }
}

void HistoryWindow::OpenCsv(const QString& path) {
    // A request made while a read is running is dropped. The read runs on the thread pool, and its
    // result arrives through reading_ in TakeCsv.
    if (reading_.isRunning()) {
        return;  // one file at a time
    }
    pointerShown_ = false;
    status_->setText(QStringLiteral("Reading %1 ...").arg(QFileInfo(path).fileName()));
    fileName_ = QFileInfo(path).fileName();
    reading_.setFuture(QtConcurrent::run([path] { return history::ReadHistoryCsv(path); }));
}

void HistoryWindow::TakeCsv() {
    history::CsvRead read = reading_.result();
    // On a read error, or a file with no rows, the data shown before stays shown and only the
    // message replaces the summary.
    if (!read.error.isEmpty() || read.rows == 0) {
        summary_ = QStringLiteral("%1: %2").arg(
            fileName_,
            read.error.isEmpty() ? QStringLiteral("no readings in the file") : read.error);
        status_->setText(summary_);
        emit CsvRead();
        return;
    }
    // A good file replaces the view and follows its last series.
    file_ = std::move(read.data);
    followNewest_ = true;
    sessionButton_->show();
    Refresh();
    // The note is appended after Refresh, because Refresh rebuilds summary_ from scratch.
    if (read.skipped > 0) {
        summary_ += QStringLiteral(" (%1 incomplete lines left out)").arg(read.skipped);
        status_->setText(summary_);
    }
    // Emitted after every finished read, whether it succeeded or not.
    emit CsvRead();
}

bool HistoryWindow::ExportCsv(const QString& path, QString* error) const {
    // Writes the shown series over the shown span, fromMs_ to toMs_; error is filled in only when
    // a pointer is given.
    const ReadingSeries* series = ShownSeries();
    if (series == nullptr) {
        if (error != nullptr) {
            *error = QStringLiteral("no readings to write");
        }
        return false;
    }
    // A copy, so that the ring's lock is not held while the file is written.
    std::vector<ReadingSample> samples;
    VisitSamples(fromMs_, toMs_,
                 [&](std::span<const ReadingSample> first, std::span<const ReadingSample> second) {
                     // The two ring parts are joined oldest first into one contiguous copy.
                     samples.reserve(first.size() + second.size());
                     samples.assign(first.begin(), first.end());
                     samples.insert(samples.end(), second.begin(), second.end());
                 });
    return history::WriteHistoryCsv(path, *series, samples, error);
}

void HistoryWindow::AskOpenCsv() {
    // The dialog opens in the log file's folder.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open CSV"),
                                                      QFileInfo(logPath_).absolutePath(),
                                                      QStringLiteral("CSV (*.csv);;All files (*)"));
    if (!path.isEmpty()) {
        OpenCsv(path);
    }
}

void HistoryWindow::AskExportCsv() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                     QStringLiteral("history.csv"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // Clearing pointerShown_ lets the next Refresh replace this message with the summary.
    pointerShown_ = false;
    status_->setText(ExportCsv(path, &error)
                         ? QStringLiteral("Written: %1").arg(path)
                         : QStringLiteral("Cannot write %1: %2").arg(path, error));
}
