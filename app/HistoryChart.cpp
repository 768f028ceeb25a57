#include "app/HistoryChart.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <algorithm>
#include <limits>

namespace {

// The dashboard's dark look.
const QColor kChartBackground(0x16, 0x18, 0x1C);
const QColor kPlotBackground(0x0C, 0x0D, 0x10);
const QColor kGrid(0x3A, 0x3D, 0x44);
const QColor kAxisText(0xC8, 0xC8, 0xC8);
const QColor kMark(0xFF, 0xFF, 0xFF, 0xA0);
constexpr double kLabelPoints = 9.0;  // points, so labels keep their size at any DPI
constexpr double kLinePixels = 1.5;   // at 96 DPI
constexpr double kBaseDpi = 96.0;
constexpr double kValuePadding = 0.05;  // of the value range, above and below
constexpr std::int64_t kSecondsLabelsUpToMs = 10 * 60 * 1000;
constexpr int kTimeTicks = 7;

QString Name(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

HistoryChart::HistoryChart(std::vector<Line> lines, bool timeLabels, QWidget* parent)
    : QChartView(parent), timeLabels_(timeLabels) {
    chart_ = new QChart();
    setChart(chart_);  // the view owns it
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    chart_->setBackgroundBrush(kChartBackground);
    chart_->setBackgroundRoundness(0);
    chart_->setPlotAreaBackgroundBrush(kPlotBackground);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setMargins(QMargins());
    chart_->layout()->setContentsMargins(0, 0, 0, 0);

    QFont labels = font();
    labels.setPointSizeF(kLabelPoints);
    chart_->legend()->setAlignment(Qt::AlignTop);
    chart_->legend()->setLabelColor(kAxisText);
    chart_->legend()->setFont(labels);

    time_ = new QDateTimeAxis();
    value_ = new QValueAxis();
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(time_), static_cast<QAbstractAxis*>(value_)}) {
        axis->setLabelsColor(kAxisText);
        axis->setLabelsFont(labels);
        axis->setGridLineColor(kGrid);
        axis->setLinePenColor(kGrid);
    }
    time_->setLabelsVisible(timeLabels_);
    time_->setTickCount(kTimeTicks);
    value_->setLabelFormat(QStringLiteral("%.4g"));
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(value_, Qt::AlignLeft);

    for (const Line& line : lines) {
        quantities_.push_back({line, -1, {}});
        AddSegment(quantities_.back());
    }
    mark_ = new QGraphicsLineItem(chart_);
    mark_->setPen(QPen(kMark, 1.0));
    mark_->setZValue(std::numeric_limits<double>::max());
    mark_->hide();
}

QLineSeries* HistoryChart::AddSegment(Quantity& quantity) {
    auto* series = new QLineSeries();
    QPen pen(quantity.line.colour, kLinePixels * Scale());
    series->setPen(pen);
    chart_->addSeries(series);  // the chart owns it
    series->attachAxis(time_);
    series->attachAxis(value_);
    // One entry in the legend per reading, not per piece.
    const auto markers = chart_->legend()->markers(series);
    for (QLegendMarker* marker : markers) {
        marker->setVisible(quantity.segments.empty());
    }
    quantity.segments.push_back(series);
    return series;
}

double HistoryChart::Scale() const {
    return logicalDpiX() / kBaseDpi;
}

void HistoryChart::Show(UnitKind kind, std::span<const ReadingSample> samples, std::int64_t fromMs,
                        std::int64_t toMs) {
    const auto columns = ReadingColumnsFor(kind);
    const int pixels = PlotWidth();
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (Quantity& quantity : quantities_) {
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const ReadingColumn& c) {
            return c.key == quantity.line.key;
        });
        quantity.column = column == columns.end() ? -1 : static_cast<int>(column - columns.begin());
        std::size_t used = 0;
        if (quantity.column >= 0) {
            history::ReduceForDrawing(samples, static_cast<std::size_t>(quantity.column), fromMs,
                                      toMs, pixels, history::kGapMs, reduced_);
            for (std::size_t s = 0; s < reduced_.segmentStarts.size(); ++s) {
                QLineSeries* series =
                    s < quantity.segments.size() ? quantity.segments[s] : AddSegment(quantity);
                const auto first = reduced_.points.begin() +
                                   static_cast<std::ptrdiff_t>(reduced_.segmentStarts[s]);
                const auto last =
                    reduced_.points.begin() + static_cast<std::ptrdiff_t>(reduced_.SegmentEnd(s));
                series->replace(QList<QPointF>(first, last));
                ++used;
            }
            for (const QPointF& point : reduced_.points) {
                low = std::min(low, point.y());
                high = std::max(high, point.y());
            }
            quantity.segments.front()->setName(
                QStringLiteral("%1 (%2)").arg(Name(column->label), Name(column->unit)));
        }
        for (std::size_t s = used; s < quantity.segments.size(); ++s) {
            if (quantity.segments[s]->count() > 0) {
                quantity.segments[s]->clear();
            }
        }
        for (QLegendMarker* marker : chart_->legend()->markers(quantity.segments.front())) {
            marker->setVisible(quantity.column >= 0);
        }
    }
    if (low > high) {
        low = 0.0;
        high = 1.0;
    } else if (low == high) {
        low -= 1.0;
        high += 1.0;
    }
    const double padding = (high - low) * kValuePadding;
    value_->setRange(low - padding, high + padding);
    value_->applyNiceNumbers();
    time_->setFormat(toMs - fromMs <= kSecondsLabelsUpToMs ? QStringLiteral("HH:mm:ss")
                                                           : QStringLiteral("HH:mm"));
    time_->setRange(QDateTime::fromMSecsSinceEpoch(fromMs), QDateTime::fromMSecsSinceEpoch(toMs));
    SetMark(markAt_);
}

int HistoryChart::DrawnSegments(std::string_view key) const {
    int drawn = 0;
    for (const Quantity& quantity : quantities_) {
        if (quantity.line.key == key) {
            for (const QLineSeries* series : quantity.segments) {
                drawn += series->count() > 0 ? 1 : 0;
            }
        }
    }
    return drawn;
}

void HistoryChart::SetMark(std::optional<std::int64_t> atMs) {
    markAt_ = atMs;
    const QRectF plot = chart_->plotArea();
    if (!atMs || quantities_.empty()) {
        mark_->hide();
        return;
    }
    const double x =
        chart_->mapToPosition(QPointF(static_cast<double>(*atMs), 0.0), quantities_.front().segments.front())
            .x();
    if (x < plot.left() || x > plot.right()) {
        mark_->hide();
        return;
    }
    mark_->setLine(x, plot.top(), x, plot.bottom());
    mark_->show();
}

int HistoryChart::PlotWidth() const {
    return std::max(1, static_cast<int>(chart_->plotArea().width()));
}

void HistoryChart::PlaceInsets() {
    const QFontMetricsF metrics(value_->labelsFont(), this);
    const double scale = Scale();
    const double left = metrics.horizontalAdvance(QStringLiteral("-00000.0")) + 10.0 * scale;
    const double right = 16.0 * scale;
    const double top = metrics.height() * 2.0;
    const double bottom = timeLabels_ ? metrics.height() * 2.0 : 6.0 * scale;
    const QRectF whole(QPointF(0, 0), QSizeF(viewport()->size()));
    chart_->setPlotArea(whole.adjusted(left, top, -right, -bottom));
}

void HistoryChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    PlaceInsets();
    SetMark(markAt_);
}

void HistoryChart::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    const QPointF at = chart_->mapFromScene(mapToScene(event->position().toPoint()));
    if (quantities_.empty() || !chart_->plotArea().contains(at)) {
        emit PointerLeft();
        return;
    }
    const QPointF value = chart_->mapToValue(at, quantities_.front().segments.front());
    emit PointerAt(static_cast<std::int64_t>(value.x()));
}

void HistoryChart::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    emit PointerLeft();
}
