/*
 * Draws one chart of recorded readings over time. Qt Charts supplies the axes, the grid and the
 * legend, and a custom graphics item paints the lines. Show, or ChooseLines followed by an outside
 * reduction and then ShowLines, fills each chosen reading's reduced line for the plot's pixel
 * width. It then fits the value axis to the drawn points, sets the time axis to fromMs..toMs and
 * repaints the item. The item maps points using the axes' current ranges and the plot area;
 * PlaceInsets fixes that area from the label font on each resize. Pointer moves are mapped to
 * times through the first series and emitted; SetMark draws a vertical line at a time.
 */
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
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The dashboard's dark look.
const QColor kChartBackground(0x16, 0x18, 0x1C);
const QColor kGrid(0x3A, 0x3D, 0x44);
const QColor kAxisText(0xC8, 0xC8, 0xC8);
const QColor kMark(0xFF, 0xFF, 0xFF, 0xA0);
constexpr double kLabelPoints = 9.0;  // points, so labels keep their size at any DPI
constexpr double kLinePixels = 1.5;   // at 96 DPI
constexpr double kBaseDpi = 96.0;
constexpr double kValuePadding = 0.05;  // of the value range, above and below
// Ten minutes in milliseconds: the longest span whose time labels still show seconds.
constexpr std::int64_t kSecondsLabelsUpToMs = 10 * 60 * 1000;
constexpr int kTimeTicks = 7;
constexpr double kValueTicks = 4.0;
constexpr int kNotYetShown = -2;  // a column no kind has, so the first draw sets the legend

// Builds the QString from the view's length, since a string_view need not end in a null.
QString Name(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Draws every reading's pieces over the plot area, clipped to it.
class HistoryChart::LinesItem final : public QGraphicsItem {
  public:
    LinesItem(HistoryChart& owner, QGraphicsItem* parent) : QGraphicsItem(parent), owner_(owner) {}

    // Runs whenever the chart's plot area changes. boundingRect follows the plot area, so the
    // scene is told about the geometry change before the repaint.
    void PlotMoved() {
        prepareGeometryChange();
        update();
    }
    QRectF boundingRect() const override { return owner_.chart_->plotArea(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF plot = owner_.chart_->plotArea();
        // The time span is floored at 1 ms and the value range at 1e-12, so the scales below never
        // divide by zero.
        const double spanMs =
            static_cast<double>(std::max<std::int64_t>(owner_.toMs_ - owner_.fromMs_, 1));
        const double low = owner_.value_->min();
        const double range = std::max(owner_.value_->max() - low, 1e-12);
        // For example, a 600-pixel plot over a 60 000 ms span gives 0.01 px per ms, so a point 30
        // 000 ms after fromMs lands 300 px right of the plot's left edge.
        const double xScale = plot.width() / spanMs;
        const double yScale = plot.height() / range;
        const double fromMs = static_cast<double>(owner_.fromMs_);
        painter->save();
        painter->setClipRect(plot);
        for (const Quantity& quantity : owner_.quantities_) {
            // Readings the shown kind lacks keep column -1 and draw nothing.
            if (quantity.column < 0) {
                continue;
            }
            // A line reduced to its extremes per pixel column zigzags within each column: smoothing
            // it costs far more than it shows, so it is drawn with whole-pixel strokes.
            const bool reduced = quantity.reduced.points.size() > plot.width();
            painter->setRenderHint(QPainter::Antialiasing, !reduced);
            QPen pen = quantity.legend->pen();
            if (reduced) {
                // The width is whole pixels scaled by DPI: at 144 DPI the scale is 1.5, which
                // rounds to 2. A cosmetic pen keeps that width in device pixels whatever the
                // painter's transform.
                pen.setWidth(std::max(1, static_cast<int>(std::lround(owner_.Scale()))));
                pen.setCosmetic(true);
            }
            painter->setPen(pen);
            const history::ReducedLine& line = quantity.reduced;
            // Screen y grows downward, so a reading's height is measured up from the plot's bottom
            // edge. The lowest axis value lands on plot.bottom().
            auto pixel = [&](const QPointF& p) {
                return QPointF(plot.left() + (p.x() - fromMs) * xScale,
                               plot.bottom() - (p.y() - low) * yScale);
            };
            if (reduced) {
                DrawColumns(*painter, line, pixel);
                continue;
            }
            // Each segment is one unbroken piece between gaps. Pieces are drawn one by one, so no
            // line joins the two sides of a gap.
            for (std::size_t s = 0; s < line.segmentStarts.size(); ++s) {
                pixels_.clear();
                for (std::size_t i = line.segmentStarts[s]; i < line.SegmentEnd(s); ++i) {
                    pixels_.push_back(pixel(line.points[i]));
                }
                // A polyline through one point draws nothing, so a lone sample becomes a dot.
                if (pixels_.size() == 1) {
                    painter->drawPoint(pixels_.front());
                } else {
                    painter->drawPolyline(pixels_.data(), static_cast<int>(pixels_.size()));
                }
            }
        }
        // Restores the clip, pen and antialiasing state for the rest of the scene.
        painter->restore();
    }

  private:
    // A line with more points than pixel columns, drawn as what its polyline covers: in each pixel
    // column one vertical stroke over the heights its pieces take there. Half the pixels of the
    // zigzag, and the same picture.
    template <typename ToPixel>
    void DrawColumns(QPainter& painter, const history::ReducedLine& line, ToPixel pixel) {
        strokes_.clear();
        for (std::size_t s = 0; s < line.segmentStarts.size(); ++s) {
            const std::size_t begin = line.segmentStarts[s];
            const std::size_t end = line.SegmentEnd(s);
            QPointF from = pixel(line.points[begin]);
            // These are the current pixel column and the vertical extent covered in it so far,
            // starting at the piece's first point.
            double column = std::floor(from.x());
            double top = from.y();
            double bottom = from.y();
            auto cover = [&](double y) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            };
            for (std::size_t i = begin + 1; i < end; ++i) {
                const QPointF to = pixel(line.points[i]);
                const double toColumn = std::floor(to.x());
                if (toColumn > column) {
                    // The piece crosses into later columns: its height at each column's edge.
                    const double slope = (to.y() - from.y()) / (to.x() - from.x());
                    auto heightAt = [&](double x) { return from.y() + slope * (x - from.x()); };
                    // The open column is closed at its right edge. Each column crossed whole then
                    // gets the span between its two edge heights. For example, from (10.2, 50) to
                    // (12.6, 26) has slope -10: column 10 covers 42..50, column 11 covers 32..42,
                    // and column 12 starts at 32 and then reaches 26.
                    cover(heightAt(column + 1.0));
                    strokes_.emplace_back(column, top, column, bottom);
                    for (column += 1.0; column < toColumn; column += 1.0) {
                        top = bottom = heightAt(column);
                        cover(heightAt(column + 1.0));
                        strokes_.emplace_back(column, top, column, bottom);
                    }
                    top = bottom = heightAt(toColumn);
                }
                // Within the current column a piece only widens the open stroke.
                cover(to.y());
                from = to;
            }
            // Each piece flushes its last column itself, so no stroke bridges a gap between
            // pieces.
            strokes_.emplace_back(column, top, column, bottom);
        }
        // The strokes of all pieces of this line go to the painter in a single call.
        painter.drawLines(strokes_.data(), static_cast<int>(strokes_.size()));
    }

    HistoryChart& owner_;
    std::vector<QPointF> pixels_;  // kept between paints
    // Reused between paints, like pixels_, so each paint does not allocate again.
    std::vector<QLineF> strokes_;
};

// Built once. The chart is styled, the two axes are made, and each line gets an empty series for
// its legend entry and axis mapping. Then the lines item and the hidden mark are added.
HistoryChart::HistoryChart(std::vector<Line> lines, bool timeLabels, QWidget* parent)
    : QChartView(parent), timeLabels_(timeLabels) {
    chart_ = new QChart();
    setChart(chart_);  // the view owns it
    // The grid and axes are level lines and the text is smoothed on its own: smoothing the rest
    // costs a good part of a frame for nothing seen.
    setRenderHint(QPainter::Antialiasing, false);
    viewport()->setMouseTracking(true);  // the view's mouse events are the viewport's
    chart_->setBackgroundBrush(kChartBackground);
    chart_->setBackgroundRoundness(0);
    // The plot's own background does not follow a plot area set by hand: the chart's serves.
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setMargins(QMargins());
    chart_->layout()->setContentsMargins(0, 0, 0, 0);

    QFont labels = font();
    // The label size is in points, not pixels, so the same font sizes the legend, the axis labels
    // and, in PlaceInsets, the insets.
    labels.setPointSizeF(kLabelPoints);
    chart_->legend()->setAlignment(Qt::AlignTop);
    chart_->legend()->setLabelColor(kAxisText);
    chart_->legend()->setFont(labels);

    time_ = new QDateTimeAxis();
    value_ = new QValueAxis();
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(time_), static_cast<QAbstractAxis*>(value_)}) {
        axis->setLabelsColor(kAxisText);
        axis->setLabelsFont(labels);
        axis->setGridLineColor(kGrid);
        axis->setLinePenColor(kGrid);
    }
    // Charts without time labels still keep the time axis and its grid, so their ticks line up
    // with a labelled chart.
    time_->setLabelsVisible(timeLabels_);
    time_->setTickCount(kTimeTicks);
    // %.4g keeps value labels to four significant digits, so 12345.6 shows as 1.235e+04.
    value_->setLabelFormat(QStringLiteral("%.4g"));
    value_->setTickType(QValueAxis::TicksDynamic);
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(value_, Qt::AlignLeft);

    // The series hold no points. Their pen is what LinesItem draws with, and their legend marker
    // names the reading.
    for (const Line& line : lines) {
        auto* legend = new QLineSeries();
        legend->setPen(QPen(line.colour, kLinePixels * Scale()));
        chart_->addSeries(legend);  // the chart owns it
        legend->attachAxis(time_);
        legend->attachAxis(value_);
        // kNotYetShown differs from every index and from -1, so the first ChooseLines sets every
        // marker's visibility.
        quantities_.push_back({line, kNotYetShown, legend, {}});
    }
    // A child of the chart, so it paints in the chart's coordinates, the same ones plotArea is
    // given in.
    lines_ = new LinesItem(*this, chart_);
    connect(chart_, &QChart::plotAreaChanged, this, [this] { lines_->PlotMoved(); });
    mark_ = new QGraphicsLineItem(chart_);
    mark_->setPen(QPen(kMark, 1.0));
    // The highest z value keeps the mark above the lines and axes.
    mark_->setZValue(std::numeric_limits<double>::max());
    mark_->hide();
}

double HistoryChart::Scale() const {
    // For example, a logical DPI of 144 gives 1.5. The line widths and insets are multiplied by
    // this.
    return logicalDpiX() / kBaseDpi;
}

void HistoryChart::Show(UnitKind kind, std::span<const ReadingSample> samples, std::int64_t fromMs,
                        std::int64_t toMs) {
    // The kept vectors are cleared and filled for this chart alone. The reduction then fills each
    // chosen line at the plot's pixel width, splitting pieces at kGapMs.
    chosenColumns_.clear();
    chosenLines_.clear();
    ChooseLines(kind, chosenColumns_, chosenLines_);
    history::ReduceForDrawing(samples, chosenColumns_, fromMs, toMs, PlotWidth(), history::kGapMs,
                              chosenLines_);
    ShowLines(fromMs, toMs);
}

void HistoryChart::ChooseLines(UnitKind kind, std::vector<std::size_t>& columns,
                               std::vector<history::ReducedLine*>& lines) {
    const auto kindColumns = ReadingColumnsFor(kind);
    for (Quantity& quantity : quantities_) {
        // A quantity's index among the kind's columns is the value slot the reduction reads from
        // each sample.
        const auto column =
            std::find_if(kindColumns.begin(), kindColumns.end(),
                         [&](const ReadingColumn& c) { return c.key == quantity.line.key; });
        const int index =
            column == kindColumns.end() ? -1 : static_cast<int>(column - kindColumns.begin());
        // Every line is emptied, also those the kind lacks. That way DrawnSegments counts nothing
        // for them.
        quantity.reduced.points.clear();
        quantity.reduced.segmentStarts.clear();
        if (index >= 0) {
            columns.push_back(static_cast<std::size_t>(index));
            lines.push_back(&quantity.reduced);
            const QString name =
                QStringLiteral("%1 (%2)").arg(Name(column->label), Name(column->unit));
            // The name is set only when it differs, so repeating Show leaves the legend's names as
            // they are.
            if (quantity.legend->name() != name) {
                quantity.legend->setName(name);
            }
        }
        // Marker visibility is changed only when the column changes, so markers of unchanged
        // quantities are not touched.
        if (index != quantity.column) {
            quantity.column = index;
            for (QLegendMarker* marker : chart_->legend()->markers(quantity.legend)) {
                marker->setVisible(index >= 0);
            }
        }
    }
}

void HistoryChart::ShowLines(std::int64_t fromMs, std::int64_t toMs) {
    // Starts inverted. If no point is drawn, low stays above high and SetValueRange uses 0..1.
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const Quantity& quantity : quantities_) {
        if (quantity.column < 0) {
            continue;
        }
        for (const QPointF& point : quantity.reduced.points) {
            low = std::min(low, point.y());
            high = std::max(high, point.y());
        }
    }
    SetValueRange(low, high);
    const QString format = toMs - fromMs <= kSecondsLabelsUpToMs ? QStringLiteral("HH:mm:ss")
                                                                 : QStringLiteral("HH:mm");
    if (time_->format() != format) {
        time_->setFormat(format);
    }
    // The time axis is reset only when the range really moved.
    if (fromMs != fromMs_ || toMs != toMs_) {
        fromMs_ = fromMs;
        toMs_ = toMs;
        time_->setRange(QDateTime::fromMSecsSinceEpoch(fromMs),
                        QDateTime::fromMSecsSinceEpoch(toMs));
    }
    lines_->update();
    // The mark's x depends on the time range, so it is placed again with the same time.
    SetMark(markAt_);
}

void HistoryChart::SetValueRange(double low, double high) {
    // A worked case: low 3, high 17 gives raw 14 × 1.1 / 4 = 3.85 and power 1. The step climbs
    // from 1 to 2 to 5, padding is 0.7, and the axis runs 0..20 with ticks every 5.
    if (low > high) {
        low = 0.0;
        high = 1.0;
    } else if (low == high) {
        low -= 1.0;
        high += 1.0;
    }
    // Ticks on round numbers (1, 2 or 5 times a power of ten), about kValueTicks of them, with the
    // range widened to whole ticks: the axis is laid out once per change.
    const double raw = (high - low) * (1.0 + 2.0 * kValuePadding) / kValueTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double factor : {2.0, 5.0, 10.0}) {
        if (step < raw) {
            step = power * factor;
        }
    }
    const double padding = (high - low) * kValuePadding;
    const double from = std::floor((low - padding) / step) * step;
    const double to = std::ceil((high + padding) / step) * step;
    // The axis is touched only on a change. Anchoring ticks at zero keeps them on multiples of the
    // step.
    if (from != value_->min() || to != value_->max() || step != value_->tickInterval()) {
        value_->setTickAnchor(0.0);
        value_->setTickInterval(step);
        value_->setRange(from, to);
    }
}

// Sums over every quantity with the key. A key the current kind lacks counts zero, because
// ChooseLines emptied its line.
int HistoryChart::DrawnSegments(std::string_view key) const {
    int drawn = 0;
    for (const Quantity& quantity : quantities_) {
        if (quantity.line.key == key) {
            drawn += static_cast<int>(quantity.reduced.segmentStarts.size());
        }
    }
    return drawn;
}

void HistoryChart::SetMark(std::optional<std::int64_t> atMs) {
    markAt_ = atMs;
    const QRectF plot = chart_->plotArea();
    // With no time, or no series to map through, the mark is hidden. The time is still kept for
    // later calls.
    if (!atMs || quantities_.empty()) {
        mark_->hide();
        return;
    }
    // Every series is attached to both axes, so mapping through the first gives the x for any of
    // them.
    const double x =
        chart_->mapToPosition(QPointF(static_cast<double>(*atMs), 0.0), quantities_.front().legend)
            .x();
    if (x < plot.left() || x > plot.right()) {
        mark_->hide();
        return;
    }
    mark_->setLine(x, plot.top(), x, plot.bottom());
    mark_->show();
}

int HistoryChart::PlotWidth() const {
    // At least one column, so the reduction never gets a zero width before the plot has a size.
    return std::max(1, static_cast<int>(chart_->plotArea().width()));
}

void HistoryChart::PlaceInsets() {
    const QFontMetricsF metrics(value_->labelsFont(), this);
    const double scale = Scale();
    // The left inset comes from the font and a fixed sample label, not from the labels shown.
    // Charts with the same font therefore get the same left inset and their plots start at the
    // same x.
    const double left = metrics.horizontalAdvance(QStringLiteral("-00000.0")) + 10.0 * scale;
    // Room for half the last time label, which is centred on the plot's right edge.
    const double right = metrics.horizontalAdvance(QStringLiteral("00:00:00")) / 2.0 + 6.0 * scale;
    // Two text lines of room are kept at the top, where the legend sits.
    const double top = metrics.height() * 2.0;
    // Without time labels only a small DPI-scaled margin is kept below.
    const double bottom = timeLabels_ ? metrics.height() * 2.0 : 6.0 * scale;
    const QRectF whole(QPointF(0, 0), QSizeF(viewport()->size()));
    chart_->setPlotArea(whole.adjusted(left, top, -right, -bottom));
}

void HistoryChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // The insets follow the new viewport size. The mark is placed again for the moved plot area.
    PlaceInsets();
    SetMark(markAt_);
}

void HistoryChart::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    // Converts widget coordinates to the scene, then to the chart's own coordinates, where
    // plotArea is defined.
    const QPointF at = chart_->mapFromScene(mapToScene(event->position().toPoint()));
    if (quantities_.empty() || !chart_->plotArea().contains(at)) {
        emit PointerLeft();
        return;
    }
    const QPointF value = chart_->mapToValue(at, quantities_.front().legend);
    // The mapped time is truncated to whole milliseconds.
    emit PointerAt(static_cast<std::int64_t>(value.x()));
}

void HistoryChart::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    // Leaving the widget clears the pointer time just as leaving the plot area does.
    emit PointerLeft();
}
