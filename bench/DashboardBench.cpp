// Frame time of the real dashboards: the direct unit's, the bridged unit's home page and its
// settings page, each composed as the window does it (background copy, DrawDashboard, status,
// screen copy), with simulated units polled for live values and the pointer over a hover frame.
// Run: build/bench/bench_dashboards (offscreen; no display needed).
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/AssetLoader.h"
#include "app/FontSetup.h"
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
    d.DrawDashboard(px, py);
    d.DrawConnected();
    {
        QPainter screen(&window);
        screen.setCompositionMode(QPainter::CompositionMode_Source);
        screen.drawImage(0, 0, composition);
    }
}

// The frames after the warm-up, apart for a profiler: callgrind --toggle-collect='*MeasuredFrame*'.
[[gnu::noinline]] void MeasuredFrame(Device& d, const QImage& background, QImage& composition,
                                     QImage& window, int px, int py) {
    ComposeFrame(d, background, composition, window, px, py);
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
            MeasuredFrame(d, background, composition, window, px, py);
        } else {
            ComposeFrame(d, background, composition, window, px, py);
        }
        if (frame >= kWarmUp) {
            times.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%-17s %4dx%-4d: median %6.2f ms, p95 %6.2f ms, worst %6.2f ms\n", c.name,
                size.width(), size.height(), times[times.size() / 2],
                times[times.size() * 95 / 100], times.back());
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
    direct.hid.Open(0x04D8, 0x003F);
    bridged.hid.Open(0x04D8, 0x00DD);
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
        }
    }
    return 0;
}
