// Frame time of the real dashboards: the direct unit's, the bridged unit's home page and its
// settings page, with simulated units polled for live values and the pointer over a hover frame.
// Each case reports:
//   whole-copy: every frame composed in full (background copy, DrawDashboard, status, full copy
//               to the screen), the cost when every frame is drawn whole;
//   full:       the frame host redrawing everything (resize, page or background change);
//   typical:    the frame host ten frames a second, readings changing once a second and the gauges
//               easing towards new targets (mean over the frames, since most of them are cheap);
//   unchanged:  the frame host with nothing changed since the last frame.
// Run: build/bench/bench_dashboards (offscreen; no display needed). Under callgrind, count one kind
// with --toggle-collect='*WholeCopyFrame*', '*FullFrame*', '*TypicalFrame*' or '*UnchangedFrame*'.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/AssetLoader.h"
#include "app/FontSetup.h"
#include "app/FrameHost.h"
#include "geometry/DesignSpace.h"
#include "link/Pacer.h"
#include "render/Dashboards.h"
#include "render/Primitives.h"
#include "sim/SimScenario.h"
#include "sim/SimTransport.h"
#include "units/Device.h"
#include "units/DeviceHID.h"

namespace {

constexpr int kDefaultFrames = 120;
constexpr int kWarmUp = 10;

// VANTORIX_BENCH_FRAMES shortens the run, e.g. under callgrind.
int FrameCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VANTORIX_BENCH_FRAMES", &ok);
    return ok && n > kWarmUp ? n : kDefaultFrames;
}

struct Case {
    const char* name;
    Device* device;
    const QImage* background;
    int page;
};

// One frame as the window composes it; kept out of line so a profiler reports its cost per call.
[[gnu::noinline]] void ComposeFrame(Device& d, const QImage& background, QImage& composition,
                                    QImage& window, int px, int py) {
    {
        QPainter copy(&composition);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawImage(0, 0, background);
    }
    d.DrawDashboard(render::Canvas(&composition), px, py);
    d.DrawConnected(render::Canvas(&composition));
    {
        QPainter screen(&window);
        screen.setCompositionMode(QPainter::CompositionMode_Source);
        screen.drawImage(0, 0, composition);
    }
}

// The frames after the warm-up, apart for a profiler.
[[gnu::noinline]] void WholeCopyFrame(Device& d, const QImage& background, QImage& composition,
                                      QImage& window, int px, int py) {
    ComposeFrame(d, background, composition, window, px, py);
}

void Report(const char* name, QSize size, const char* kind, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    std::printf(
        "%-17s %4dx%-4d %-10s: mean %7.3f ms, median %7.3f ms, p95 %7.3f ms, worst %7.3f ms\n",
        name, size.width(), size.height(), kind, sum / static_cast<double>(times.size()),
        times[times.size() / 2], times[times.size() * 95 / 100], times.back());
}

void BenchDashboard(const Case& c, QSize size) {
    // VANTORIX_BENCH_CASE="bridged home 3840" runs only the matching lines.
    const QString label =
        QStringLiteral("%1 %2x%3").arg(c.name).arg(size.width()).arg(size.height());
    const QString only = qEnvironmentVariable("VANTORIX_BENCH_CASE");
    if (!only.isEmpty() && !label.contains(only)) {
        return;
    }
    fonts::FontSet f;
    fonts::CreateFonts(f, fonts::SizesForClient(static_cast<float>(size.height()), 1.0), 96.0);
    QImage background(size, QImage::Format_RGB32);
    QImage composition(size, QImage::Format_RGB32);
    QImage window(size, QImage::Format_RGB32);  // stands in for the screen copy
    render::FillSurfaceWithImage(&background, c.background);

    Device& d = *c.device;
    d.TakeFonts({&f.main, &f.small, &f.large, &f.medium});
    d.ShowPage(c.page);
    d.Setup(&composition, 1.0, static_cast<float>(size.width()), static_cast<float>(size.height()));
    // The pointer over the output strip: one hover picture per frame.
    const int px = (d.stripRect.left + d.stripRect.right) / 2;
    const int py = (d.stripRect.top + d.stripRect.bottom) / 2;

    std::vector<double> times;
    const int frames = FrameCount();
    for (int frame = 0; frame < frames; ++frame) {
        // Moving targets keep the gauges easing, as under a live unit.
        for (auto& target : d.gaugeTarget) {
            target = static_cast<float>((frame * 37) % 280);
        }
        QElapsedTimer t;
        t.start();
        if (frame >= kWarmUp) {
            WholeCopyFrame(d, background, composition, window, px, py);
        } else {
            ComposeFrame(d, background, composition, window, px, py);
        }
        if (frame >= kWarmUp) {
            times.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    Report(c.name, size, "whole-copy", times);
}

[[gnu::noinline]] QRegion FullFrame(FrameHost& host, Device& d, QPainter& window, int px, int py) {
    host.RedrawAll();
    const QRegion changed = host.Compose(d, true, px, py);
    host.Present(window, changed);
    return changed;
}

[[gnu::noinline]] QRegion TypicalFrame(FrameHost& host, Device& d, QPainter& window, int px,
                                       int py) {
    const QRegion changed = host.Compose(d, true, px, py);
    host.Present(window, changed);
    return changed;
}

[[gnu::noinline]] QRegion UnchangedFrame(FrameHost& host, Device& d, QPainter& window, int px,
                                         int py) {
    const QRegion changed = host.Compose(d, true, px, py);
    host.Present(window, changed);
    return changed;
}

// A new second's readings: what a poll brings, gauges given new targets to ease to.
void NextSecond(Device& d, int second) {
    d.Poll();
    for (std::size_t g = 0; g < d.gaugeTarget.size(); ++g) {
        d.gaugeTarget[g] = static_cast<float>((second * 37 + static_cast<int>(g) * 53) % 280);
    }
    d.fanSpeed = 1200 + (second * 7) % 300;
}

void BenchFrameHost(const Case& c, QSize size) {
    const QString label =
        QStringLiteral("%1 %2x%3").arg(c.name).arg(size.width()).arg(size.height());
    const QString only = qEnvironmentVariable("VANTORIX_BENCH_CASE");
    if (!only.isEmpty() && !label.contains(only)) {
        return;
    }
    Device& d = *c.device;
    d.ShowPage(c.page);
    d.SetBackgroundImage(c.background);
    FrameHost host;
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    host.SetClientSize(w, h);
    host.SetDpiScale(1.0);
    host.CreateBuffers();
    host.CreateStartFonts();
    host.EquipFonts(d);
    host.SetUp(d);
    host.Resize(d, w, h, 1.0);
    QImage screen(size, QImage::Format_RGB32);
    QPainter window(&screen);
    const int px = (d.stripRect.left + d.stripRect.right) / 2;
    const int py = (d.stripRect.top + d.stripRect.bottom) / 2;
    const int frames = FrameCount();
    constexpr int kFramesPerSecond = 10;

    std::vector<double> full;
    for (int frame = 0; frame < frames; ++frame) {
        QElapsedTimer t;
        t.start();
        FullFrame(host, d, window, px, py);
        if (frame >= kWarmUp) {
            full.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    Report(c.name, size, "full", full);

    std::vector<double> typical;
    double changedPixels = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame % kFramesPerSecond == 0) {
            NextSecond(d, frame / kFramesPerSecond);  // the poll worker's part, not the frame's
        }
        QElapsedTimer t;
        t.start();
        const QRegion changed = TypicalFrame(host, d, window, px, py);
        if (frame >= kWarmUp) {
            typical.push_back(t.nsecsElapsed() / 1e6);
            for (const QRect& r : changed) {
                changedPixels += static_cast<double>(r.width()) * r.height();
            }
        }
    }
    Report(c.name, size, "typical", typical);
    std::printf("%-17s %4dx%-4d  typical: %4.1f %% of the pixels redrawn per frame\n", c.name,
                size.width(), size.height(),
                100.0 * changedPixels /
                    (static_cast<double>(typical.size()) * size.width() * size.height()));

    for (int settle = 0; settle < 100; ++settle) {  // the gauges reach their targets
        host.Compose(d, true, px, py);
    }
    std::vector<double> unchanged;
    for (int frame = 0; frame < frames; ++frame) {
        QElapsedTimer t;
        t.start();
        const QRegion changed = UnchangedFrame(host, d, window, px, py);
        if (frame >= kWarmUp) {
            unchanged.push_back(t.nsecsElapsed() / 1e6);
        }
        if (!changed.isEmpty()) {
            std::printf("  (a frame with nothing changed redrew %d rectangles)\n",
                        changed.rectCount());
        }
    }
    Report(c.name, size, "unchanged", unchanged);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    assets::PictureSet directPictures;
    assets::PictureSet bridgedPictures;
    assets::LoadAllImages(directPictures, bridgedPictures, {});
    const QImage settingsBackground = assets::LoadImage(assets::kSettingsBackground, {});
    fonts::RegisterEmbeddedFont({});

    SimTransport bus;
    ZeroTimePacer pacer([&bus] { bus.Settle(); });
    PlugScenario(bus, "direct,bridged");
    Device direct(bus, pacer);
    DeviceHID bridged(bus, pacer);
    render::AttachDashboard(direct);
    render::AttachDashboard(bridged);
    assets::LendPictures(direct, directPictures);
    assets::LendPictures(bridged, bridgedPictures);
    if (!direct.hid.Open(0x04D8, 0x003F) || !bridged.hid.Open(0x04D8, 0x00DD)) {
        std::fprintf(stderr, "the simulated units did not open\n");
        return 1;
    }
    direct.Poll();
    bridged.Poll();

    const Case cases[] = {
        {"direct", &direct, direct.backgroundImage(), 0},
        {"bridged home", &bridged, &bridgedPictures.background, 0},
        {"bridged settings", &bridged, &settingsBackground, 1},
    };
    for (const QSize size : {QSize(1240, 716), QSize(3840, 2160)}) {
        for (const Case& c : cases) {
            BenchDashboard(c, size);
            BenchFrameHost(c, size);
        }
    }
    return 0;
}
