// One chart of the history window: a few readings over time as lines in the dashboard's colours,
// each broken where the unit was away. The time axis is set from outside so that the window's
// charts share it; the plot area keeps fixed insets so that their time axes line up.
//
// The chart gives the axes, the grid and the legend (one series per reading, attached to the axes);
// the lines themselves are drawn by one item over the plot area as plain polylines. A series of
// its own recomputes a stroked outline of every point on each change, which alone takes several
// times a frame's budget for a day's view.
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
    // The same in two steps, so that the window reduces all its charts' readings in one pass:
    // the columns of `kind` this chart draws and the lines they go into, appended to both...
    void ChooseLines(UnitKind kind, std::vector<std::size_t>& columns,
                     std::vector<history::ReducedLine*>& lines);
    // ...and, once those lines are filled, the axes set to them and fromMs..toMs.
    void ShowLines(std::int64_t fromMs, std::int64_t toMs);
    // A vertical mark at the moment the pointer shows, or none.
    void SetMark(std::optional<std::int64_t> atMs);
    // The plot's width in pixels: the columns a long span is reduced to.
    int PlotWidth() const;
    // How many unbroken pieces a reading is drawn in (a gap makes two).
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
        int column = -1;                // in the shown kind's columns; -1 where the kind lacks it
        QLineSeries* legend = nullptr;  // no points: its legend entry and the axes' mapping
        history::ReducedLine reduced;   // what is drawn, in time and reading units
    };
    class LinesItem;
    void PlaceInsets();
    void SetValueRange(double low, double high);
    double Scale() const;

    QChart* chart_ = nullptr;
    QDateTimeAxis* time_ = nullptr;
    QValueAxis* value_ = nullptr;
    QGraphicsLineItem* mark_ = nullptr;
    std::optional<std::int64_t> markAt_;
    std::vector<Quantity> quantities_;
    LinesItem* lines_ = nullptr;
    std::vector<std::size_t> chosenColumns_;  // Show's own, kept between calls
    std::vector<history::ReducedLine*> chosenLines_;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 1;
    bool timeLabels_;
};
