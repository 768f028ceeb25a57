// Renders the dashboards offscreen, exactly as the window composes a frame (background picture,
// DrawDashboard, status indicator), with simulated units polled for live values.
//
// Usage: dashshot <output dir> [WIDTHxHEIGHT ...]
//   writes direct-WxH.png, bridged-home-WxH.png and bridged-settings-WxH.png for every size
//   (default 1240x716). Optional: VANTORIX_SHOT_POINTER=x,y in design space lights a hover frame.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cstdio>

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

constexpr int kSettleFrames = 40;  // enough for every gauge to reach its target
// Fonts are created for dpiScale times this many dots per inch.
constexpr double kBaseDpi = 96.0;
constexpr int kDirectProduct = 0x003F;
constexpr int kBridgedProduct = 0x00DD;
constexpr int kVendor = 0x04D8;
// A point in design space; design::X converts it to pixels for each output width.
constexpr int kKnobDesignX = 600;  // a custom duty of about 57 %

// One picture to make: the unit, the background it is drawn over, the page to show, and the name
// that starts the file name.
struct Shot {
    Device* device;
    const QImage* background;
    int page;
    const char* name;
};

// Builds fonts sized for this height and hands them to the unit, selects the page and sets the
// unit up for this size, then paints the background picture. It draws kSettleFrames frames and
// saves only the last.
bool Render(const Shot& shot, int width, int height, const QString& dir, QPoint designPointer) {
    const double dpiScale = 1.0;
    QImage background(width, height, QImage::Format_RGB32);
    QImage composition(width, height, QImage::Format_RGB32);
    fonts::FontSet fontSet;
    fonts::CreateFonts(fontSet, fonts::SizesForClient(static_cast<float>(height), dpiScale),
                       dpiScale * kBaseDpi);

    Device& d = *shot.device;
    d.TakeFonts({&fontSet.main, &fontSet.small, &fontSet.large, &fontSet.medium});
    d.ShowPage(shot.page);
    d.Setup(&composition, dpiScale, static_cast<float>(width), static_cast<float>(height));
    // Only the bridged unit type gets the knob drag.
    if (auto* bridged = dynamic_cast<DeviceHID*>(&d)) {
        bridged->DragKnob(design::X(kKnobDesignX, static_cast<float>(width)));
    }
    render::FillSurfaceWithImage(&background, shot.background);

    int px = -1;
    int py = -1;
    // Converts the pointer from design space to pixels. Without one, -1, -1 is passed on.
    if (designPointer.x() >= 0) {
        px = design::X(designPointer.x(), static_cast<float>(width));
        py = design::Y(designPointer.y(), static_cast<float>(height));
    }
    for (int frame = 0; frame < kSettleFrames; ++frame) {
        // Each frame starts from a fresh copy of the background, so drawing from earlier frames
        // does not pile up while the gauges move.
        composition = background.copy();
        d.SetDrawContext(&composition);
        d.DrawDashboard(render::Canvas(&composition), px, py);
        d.DrawConnected(render::Canvas(&composition));
    }
    const QString path =
        QDir(dir).filePath(QStringLiteral("%1-%2x%3.png").arg(shot.name).arg(width).arg(height));
    if (!composition.save(path)) {
        std::fprintf(stderr, "dashshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    // Successful paths go to standard output; errors go to standard error.
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object exists, since Qt reads these at startup. The offscreen
    // platform is used only when the caller has not chosen one.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dashshot <output dir> [WIDTHxHEIGHT ...]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    QList<QSize> sizes;
    for (int i = 2; i < argc; ++i) {
        // Splits on 'x': "800x600" gives 800 by 600. "800", "0x600" or "800x-1" is rejected with
        // status 2.
        const QStringList wh = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('x'));
        if (wh.size() != 2 || wh[0].toInt() <= 0 || wh[1].toInt() <= 0) {
            std::fprintf(stderr, "dashshot: bad size %s\n", argv[i]);
            return 2;
        }
        sizes.append(QSize(wh[0].toInt(), wh[1].toInt()));
    }
    if (sizes.isEmpty()) {
        sizes.append(QSize(design::kWidth, design::kHeight));
    }
    QPoint pointer(-1, -1);
    // The pointer is used only when the variable has exactly two comma-separated parts.
    // Non-numeric parts read as 0.
    const QStringList p = qEnvironmentVariable("VANTORIX_SHOT_POINTER").split(QLatin1Char(','));
    if (p.size() == 2) {
        pointer = QPoint(p[0].toInt(), p[1].toInt());
    }

    const auto say = [](const QString& m) {
        std::fprintf(stderr, "dashshot: %s\n", qPrintable(m));
    };
    fonts::RegisterEmbeddedFont(say);
    assets::PictureSet directPictures;
    assets::PictureSet bridgedPictures;
    assets::LoadAllImages(directPictures, bridgedPictures, {say, {}});
    const QImage settingsBackground = assets::LoadImage(assets::kSettingsBackground, {say, {}});

    SimTransport bus;
    // The pacer is given a callback that settles the simulated bus.
    ZeroTimePacer pacer([&bus] { bus.Settle(); });
    PlugScenario(bus, "direct,bridged");
    Device direct(bus, pacer);
    DeviceHID bridged(bus, pacer);
    render::AttachDashboard(direct);
    render::AttachDashboard(bridged);
    assets::LendPictures(direct, directPictures);
    assets::LendPictures(bridged, bridgedPictures);
    // Both simulated units are opened by vendor and product id. If either fails, the run ends with
    // status 1.
    if (!direct.hid.Open(kVendor, kDirectProduct) || !bridged.hid.Open(kVendor, kBridgedProduct)) {
        say(QStringLiteral("the simulated units did not open"));
        return 1;
    }
    direct.Poll();
    bridged.ChooseFanMode(kFanModeCustom);  // show the slider and the custom-mode dot
    bridged.Poll();

    bool ok = true;
    // Makes three pictures per size; the bridged unit is drawn twice, on page 0 and page 1. &=
    // keeps every shot running after a failure and still reports it in the exit status.
    for (const QSize& s : sizes) {
        ok &= Render({&direct, direct.backgroundImage(), 0, "direct"}, s.width(), s.height(), dir,
                     pointer);
        ok &= Render({&bridged, &bridgedPictures.background, 0, "bridged-home"}, s.width(),
                     s.height(), dir, pointer);
        ok &= Render({&bridged, &settingsBackground, 1, "bridged-settings"}, s.width(), s.height(),
                     dir, pointer);
    }
    return ok ? 0 : 1;
}
