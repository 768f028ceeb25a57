// Frame composition, background rescale, start-up to the first frame and peak memory with both
// unit models' pictures loaded. Run: build/bench/bench_graphics (offscreen; no display needed).
#include <sys/resource.h>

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
#include "render/Canvas.h"
#include "render/FramePainter.h"
#include "render/Primitives.h"

namespace {

// Started first thing in main, so the start-up times below count from main's entry.
QElapsedTimer gSinceStart;

// Client size in pixels, which design::X and design::Y scale design coordinates into.
struct Client {
    float w;
    float h;
};

// A bridged unit's home page worth of drawing: six arcs, four gauge texts, four input readouts,
// twenty panel readouts, one hover picture and the status picture.
void DrawHomePage(render::Canvas buffer, const Client& c, const fonts::FontSet& f,
                  const QImage& hover, const QImage& status, int frame) {
    using namespace render;
    const int cx = design::X(522, c.w);
    const int cy = design::Y(272, c.h);
    const int radii[3] = {67, 122, 152};
    const int pens[3] = {17, 36, 12};
    const std::uint32_t colours[3] = {0xFF00CCFF, 0xFFFF6600, 0xFF00FF00};
    // The first three arcs are grey tracks; the next three draw the coloured values over them.
    for (int i = 0; i < 3; ++i) {
        DrawArcGauge(buffer, cx, cy, design::Y(radii[i], c.h), design::PenWidth(pens[i], c.h, 1.0),
                     0x7D505050, 130.0f, 280.0f, false);
    }
    for (int i = 0; i < 3; ++i) {
        DrawArcGauge(buffer, cx, cy, design::Y(radii[i], c.h), design::PenWidth(pens[i], c.h, 1.0),
                     colours[i], 130.0f, 150.0f + (frame % 7), false);
    }
    DrawNumber(buffer, design::X(428, c.w), design::Y(405, c.h), 0.0f, &f.medium, 0x00FF00,
               QStringLiteral("°C"), 1);
    DrawNumber(buffer, design::X(615, c.w), design::Y(405, c.h), 41.0f, &f.medium, 0x00FF00,
               QStringLiteral("°C"), 1);
    DrawNumber(buffer, design::X(519, c.w), design::Y(268, c.h), 1500.0f, &f.main, 0x00CCFF,
               QStringLiteral("RPM"), 1);
    DrawNumber(buffer, design::X(519, c.w), design::Y(380, c.h), 980.0f, &f.large, 0xFF6600,
               QStringLiteral("W"), 1);
    const int inputY[4] = {103, 217, 331, 445};
    const float inputs[4] = {229.75f, 50.0f, 4.25f, 980.5f};
    for (int i = 0; i < 4; ++i) {
        DrawNumber(buffer, design::X(1000, c.w), design::Y(inputY[i], c.h), inputs[i], &f.large,
                   0x00CCFF, QString(), 2);
    }
    const int colX[5] = {318, 433, 562, 849, 1116};
    const int rowY[4] = {572, 602, 632, 662};
    for (int col = 0; col < 5; ++col) {
        for (int row = 0; row < 4; ++row) {
            // Twenty values, 12.0 plus a quarter per row plus one per column, so the readouts
            // differ.
            DrawNumber(buffer, design::X(colX[col], c.w), design::Y(rowY[row], c.h),
                       12.0f + 0.25f * row + col, &f.medium, 0x00CCFF, QString(), 2);
        }
    }
    // Design rectangles are mapped to the client size, and the hover pictures are placed 20 and 6
    // pixels inside their top-left corners.
    const Rect strip = design::ToClient(Rect{108, 515, 623, 695}, c.w, c.h);
    DrawHoverImage(buffer, strip, &hover, strip.left + 20, strip.top + 20, 5);
    const Rect statusRect = design::ToClient(Rect{10, 619, 35, 639}, c.w, c.h);
    DrawHoverImage(buffer, statusRect, &status, statusRect.left + 6, statusRect.top + 6, 5);
}

// Takes the vector by value so the caller's order is kept; for an even count it picks the upper
// middle value, index 25 of 50.
double MedianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BenchFrame(const Client& c, const QImage& backgroundPicture, const assets::PictureSet& p) {
    fonts::FontSet f;
    fonts::CreateFonts(f, fonts::SizesForClient(c.h, 1.0), 96.0);
    const QSize size(static_cast<int>(c.w), static_cast<int>(c.h));
    QImage background(size, QImage::Format_RGB32);
    render::FillSurfaceWithImage(&background, &backgroundPicture);
    QImage composition(size, QImage::Format_RGB32);
    QImage window(size, QImage::Format_RGB32);  // stands in for the screen copy

    // Pass 0 hands DrawHomePage the bare image, so each drawing routine opens its own painter;
    // pass 1 opens one FramePainter for the whole frame and draws through its canvas, which is
    // what the printed labels compare.
    for (int shared = 0; shared < 2; ++shared) {
        std::vector<double> times;
        for (int frame = 0; frame < 60; ++frame) {
            QElapsedTimer t;
            t.start();
            {
                QPainter copy(&composition);
                // Source mode replaces the pixels instead of blending, so each frame starts from
                // an exact copy of the background.
                copy.setCompositionMode(QPainter::CompositionMode_Source);
                copy.drawImage(0, 0, background);
            }
            if (shared != 0) {
                const render::FramePainter painter{render::Canvas(&composition)};
                DrawHomePage(painter.canvas(), c, f, p.stripHover, p.connected, frame);
            } else {
                DrawHomePage(&composition, c, f, p.stripHover, p.connected, frame);
            }
            {
                QPainter screen(&window);
                screen.setCompositionMode(QPainter::CompositionMode_Source);
                screen.drawImage(0, 0, composition);
            }
            // Of the 60 frames, the first 10 are dropped, leaving 50 timed frames.
            if (frame >= 10) {  // after the caches have warmed up
                times.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        std::printf("frame %dx%d (%s): median %.2f ms, worst %.2f ms\n", size.width(),
                    size.height(), shared ? "one painter per frame" : "painter per routine",
                    MedianMs(times), *std::max_element(times.begin(), times.end()));
    }
}

void BenchRescale(const QSize& size, const QImage& picture) {
    QImage background(size, QImage::Format_RGB32);
    std::vector<double> times;
    // Seven runs with none dropped; the median (index 3) keeps one slow first run from setting the
    // result.
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        render::FillSurfaceWithImage(&background, &picture);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("background rescale %dx%d -> %dx%d: median %.2f ms\n", picture.width(),
                picture.height(), size.width(), size.height(), MedianMs(times));
}

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives whole megabytes, rounded down.
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    gSinceStart.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Start-up as the window does it: pictures, font, buffers, background, first frame.
    assets::PictureSet direct;
    assets::PictureSet bridged;
    assets::LoadAllImages(direct, bridged, {});
    // Time from main to decoded pictures, including QGuiApplication's creation.
    const double picturesMs = gSinceStart.nsecsElapsed() / 1e6;
    fonts::RegisterEmbeddedFont({});
    fonts::FontSet startFonts;
    // Fonts come from the fixed start sizes, not sizes fitted to a client, as before the first
    // resize.
    fonts::CreateFonts(startFonts, fonts::kStartSizes, 96.0);
    fonts::CheckFace(startFonts.main, {});
    const Client design{1240.0f, 716.0f};
    QImage background(1240, 716, QImage::Format_RGB32);
    QImage composition(1240, 716, QImage::Format_RGB32);
    render::FillSurfaceWithImage(&background, &bridged.background);
    {
        QPainter copy(&composition);
        copy.drawImage(0, 0, background);
    }
    {
        const render::FramePainter painter{render::Canvas(&composition)};
        DrawHomePage(painter.canvas(), design, startFonts, bridged.stripHover, bridged.connected,
                     0);
    }
    const double firstFrameMs = gSinceStart.nsecsElapsed() / 1e6;
    std::printf(
        "start-up: pictures decoded at %.1f ms, first frame composed at %.1f ms "
        "(from main; add the loader's time to main, see the README)\n",
        picturesMs, firstFrameMs);
    // Read here, before the 3840x2160 frame buffers are made, so the peak covers the pictures and
    // the 1240x716 buffers only.
    std::printf("peak resident memory with both models' pictures and 1240x716 buffers: %ld MB\n",
                PeakRssMb());

    BenchFrame(design, bridged.background, bridged);
    // The same bridged home page at 3840x2160, with the background rescaled to that size inside
    // BenchFrame.
    BenchFrame(Client{3840.0f, 2160.0f}, bridged.background, bridged);
    BenchRescale(QSize(1920, 1080), bridged.background);
    BenchRescale(QSize(3840, 2160), bridged.background);
    BenchRescale(QSize(1240, 716), bridged.background);
    return 0;
}
