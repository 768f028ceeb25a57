// One chart of the history window: a few readings over time as lines in the dashboard's colours,
// each broken where the unit was away. The time axis is set from outside so that the window's
// charts share it; the plot area keeps fixed insets so that their time axes line up.
#pragma once

#include <QChartView>
#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/HistoryReduction.h"

class QChart;
class QDateTimeAxis;
class QGraphicsLineItem;
class QLineSeries;
class QValueAxis;

class HistoryChart : public QChartView {
    Q_OBJECT

  public:
    // A reading this chart shows, by its column key; kinds without it leave it out.
    struct Line {
        std::string_view key;
        QColor colour;
    };

    HistoryChart(std::vector<Line> lines, bool timeLabels, QWidget* parent = nullptr);

    // Draws the readings of `samples` (one series of `kind`, oldest first) between fromMs and toMs.
    void Show(UnitKind kind, std::span<const ReadingSample> samples, std::int64_t fromMs,
              std::int64_t toMs);
    // A vertical mark at the moment the pointer shows, or none.
    void SetMark(std::optional<std::int64_t> atMs);
    // The plot's width in pixels: the columns a long span is reduced to.
    int PlotWidth() const;
    // How many line pieces hold points (for checks: a gap makes two).
    int DrawnSegments(std::string_view key) const;

  signals:
    void PointerAt(std::int64_t atMs);
    void PointerLeft();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct Quantity {
        Line line;
        int column = -1;  // in the shown kind's columns; -1 where the kind lacks it
        std::vector<QLineSeries*> segments;  // kept from draw to draw, emptied when unused
    };
    QLineSeries* AddSegment(Quantity& quantity);
    void PlaceInsets();
    double Scale() const;

    QChart* chart_ = nullptr;
    QDateTimeAxis* time_ = nullptr;
    QValueAxis* value_ = nullptr;
    QGraphicsLineItem* mark_ = nullptr;
    std::optional<std::int64_t> markAt_;
    std::vector<Quantity> quantities_;
    history::ReducedLine reduced_;
    bool timeLabels_;
};
