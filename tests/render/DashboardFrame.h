// Shared set-up of the dashboard tests: a unit model drawing into an offscreen buffer with the
// embedded fonts, and pixel checks on the frames it draws.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <cmath>

#include "app/FontSetup.h"
#include "geometry/DesignSpace.h"
#include "render/Dashboards.h"
#include "render/Primitives.h"
#include "support/SimBench.h"

namespace dashtest {

constexpr QRgb kBlack = 0xFF000000;

inline fonts::FontSet& Fonts(float height) {
    static const int registered = fonts::RegisterEmbeddedFont({});
    (void)registered;
    static fonts::FontSet set;
    fonts::CreateFonts(set, fonts::SizesForClient(height, 1.0), 96.0);
    return set;
}

// A black buffer the model draws into, laid out for the size (DPI scale 1).
template <class Unit>
void Attach(Unit& d, QImage& buffer, int w, int h) {
    render::AttachDashboard(d);
    buffer = QImage(w, h, QImage::Format_RGB32);
    buffer.fill(kBlack);
    fonts::FontSet& f = Fonts(static_cast<float>(h));
    d.TakeFonts({&f.main, &f.small, &f.large, &f.medium});
    d.Setup(&buffer, 1.0, static_cast<float>(w), static_cast<float>(h));
}

// One frame as the window draws it, on a fresh black buffer.
inline void Frame(Device& d, QImage& buffer, int px = -1, int py = -1) {
    buffer.fill(kBlack);
    d.DrawDashboard(&buffer, px, py);
}

// The pixel on a gauge's circle at `angle` degrees (clockwise from +x).
inline QRgb ArcPixel(const QImage& image, int cx, int cy, int radius, double angle) {
    const double a = angle * M_PI / 180.0;
    return image.pixel(cx + static_cast<int>(std::lround(radius * std::cos(a))),
                       cy + static_cast<int>(std::lround(radius * std::sin(a))));
}

// Thresholds for NumberMismatch: one wrong digit of a readout changes several percent of its box.
constexpr double kShown = 0.02;  // an arc end may reach into a box
constexpr double kNotShown = 0.035;

// Share of the pixels in the text box of DrawNumber(x, y, value, unit) that differ from the
// same number drawn alone on black: about 0 when the frame shows that number there.
inline double NumberMismatch(const QImage& frame, int x, int y, float value, const QFont& font,
                             std::uint32_t rgb, const QString& unit, int anchor) {
    QImage reference(frame.size(), QImage::Format_RGB32);
    reference.fill(kBlack);
    render::DrawNumber(&reference, x, y, value, &font, rgb, unit, anchor);
    const QFontMetrics metrics(font, &reference);
    const QString text = render::FormatNumber(value, unit);
    const Rect box =
        render::NumberTextRect(x, y, metrics.horizontalAdvance(text), metrics.height(), anchor);
    int differing = 0;
    int total = 0;
    for (int py = std::max(0, box.top); py < std::min(frame.height(), box.bottom); ++py) {
        for (int px = std::max(0, box.left); px < std::min(frame.width(), box.right); ++px) {
            const QRgb a = frame.pixel(px, py);
            const QRgb b = reference.pixel(px, py);
            const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
            differing += d > 60 ? 1 : 0;
            ++total;
        }
    }
    return total == 0 ? 1.0 : static_cast<double>(differing) / total;
}

// A picture of one solid colour, to recognise a hover frame by.
inline QImage Solid(QRgb colour) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

}  // namespace dashtest
