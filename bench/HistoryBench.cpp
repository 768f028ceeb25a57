// The history's cost: the memory of a full 24-hour ring (one sample a second), and the time to
// redraw the 24-hour view of the history window at 1920x1080: reducing the span per pixel column
// into the charts' lines, and painting the window into an image.
// Run: build/bench/bench_history (offscreen; no display needed).
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <span>
#include <vector>

#include "app/HistoryReduction.h"
#include "app/HistoryWindow.h"
#include "units/ReadingHistory.h"

namespace {

constexpr int kRuns = 30;
constexpr int kWarmUp = 3;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Resident memory of this process, bytes.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// A day of a bridged unit's readings ending now: slow drifts, noise and a few minutes away.
void FillDay(ReadingHistory& history) {
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const std::size_t columns = ReadingColumnsFor(UnitKind::kBridged).size();
    const UnitIdentity unit{"Bench unit", "1.0", "B-1"};
    std::array<float, kMaxReadingColumns> values{};
    for (std::size_t i = 0; i < ReadingHistory::kDayOfSeconds; ++i) {
        if (i >= 40000 && i < 40600) {
            continue;  // ten minutes away
        }
        const double t = static_cast<double>(i);
        for (std::size_t c = 0; c < columns; ++c) {
            values[c] = static_cast<float>(100.0 + 50.0 * std::sin(t / (3000.0 + 97.0 * c)) +
                                           5.0 * std::sin(t * 1.7 + c));
        }
        const auto at = now - static_cast<std::int64_t>(ReadingHistory::kDayOfSeconds - i) * 1000;
        history.Append(UnitKind::kBridged, unit, at, {values.data(), columns});
    }
}

// This thread's processor time, ms: on a busy machine the wall clock also counts the waits.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    const long before = ResidentBytes();
    ReadingHistory history;
    FillDay(history);
    const long after = ResidentBytes();
    std::printf(
        "24-hour ring: %zu samples of %zu bytes = %.2f MiB allocated once "
        "(resident growth %.2f MiB)\n",
        history.Capacity(), sizeof(ReadingSample),
        static_cast<double>(history.SampleBytes()) / (1024.0 * 1024.0),
        static_cast<double>(after - before) / (1024.0 * 1024.0));

    HistoryWindow window(history, QString());
    window.resize(kWidth, kHeight);
    window.show();
    window.ShowSpan(std::chrono::hours(24));
    QApplication::processEvents();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);

    // The parts of a refresh on their own: the copy out of the ring, and one reading's reduction;
    // then what a refresh does instead of the copy: every chart's readings reduced in one pass
    // over the ring, in place.
    {
        std::vector<ReadingSample> samples;
        std::vector<double> copy;
        std::vector<double> reduce;
        history::ReducedLine line;
        const std::uint32_t series = history.Series().back().id;
        for (int run = 0; run < kWarmUp + kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            history.Copy(series, 0, samples);
            const double copied = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            history::ReduceForDrawing(samples, 0, samples.front().atMs, samples.back().atMs, 1800,
                                      history::kGapMs, line);
            if (run >= kWarmUp) {
                copy.push_back(copied);
                reduce.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 - copied);
            }
        }
        std::printf(
            "copy of the day out of the ring %.2f ms; one reading reduced to 1800 columns "
            "%.2f ms\n",
            Median(copy), Median(reduce));

        constexpr std::size_t readings = 11;  // as many as the window's charts draw
        std::vector<std::size_t> columns(readings);
        std::vector<history::ReducedLine> lines(readings);
        std::vector<history::ReducedLine*> outs;
        for (std::size_t i = 0; i < readings; ++i) {
            columns[i] = i;
            outs.push_back(&lines[i]);
        }
        std::vector<double> inPlace;
        for (int run = 0; run < kWarmUp + kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            history.Visit(
                series, 0, std::numeric_limits<std::int64_t>::max(),
                [&](std::span<const ReadingSample> first, std::span<const ReadingSample> second) {
                    const std::span<const ReadingSample> runs[] = {first, second};
                    history::ReduceForDrawing(runs, columns, first.front().atMs,
                                              samples.back().atMs, 1800, history::kGapMs, outs);
                });
            if (run >= kWarmUp) {
                inPlace.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            }
        }
        std::printf("all %zu readings reduced to 1800 columns in one pass over the ring %.2f ms\n",
                    readings, Median(inPlace));
    }

    std::vector<double> refresh;
    std::vector<double> paint;
    std::vector<double> total;
    std::vector<double> refreshCpu;
    std::vector<double> paintCpu;
    std::vector<double> totalCpu;
    for (int run = 0; run < kWarmUp + kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double startCpu = CpuMs();
        window.Refresh();
        const double refreshed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double refreshedCpu = CpuMs();
        {
            QPainter painter(&image);
            window.render(&painter);
        }
        const double all = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double endCpu = CpuMs();
        if (run >= kWarmUp) {
            refresh.push_back(refreshed);
            paint.push_back(all - refreshed);
            total.push_back(all);
            refreshCpu.push_back(refreshedCpu - startCpu);
            paintCpu.push_back(endCpu - refreshedCpu);
            totalCpu.push_back(endCpu - startCpu);
        }
    }
    std::printf(
        "24-hour view at %dx%d, median of %d (target < 16 ms):\n"
        "  refresh (reduce + axes)        %.2f ms wall, %.2f ms CPU\n"
        "  paint of the window            %.2f ms wall, %.2f ms CPU\n"
        "  redraw in all                  %.2f ms wall, %.2f ms CPU\n",
        kWidth, kHeight, kRuns, Median(refresh), Median(refreshCpu), Median(paint),
        Median(paintCpu), Median(total), Median(totalCpu));
    if (argc > 1) {
        image.save(QString::fromLocal8Bit(argv[1]));  // to look at what was measured
    }
    return 0;
}
