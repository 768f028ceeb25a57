// The drawing routines and the design-space rule, checked on pixels of offscreen buffers.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/FontSetup.h"
#include "geometry/DesignSpace.h"
#include "render/FramePainter.h"
#include "render/Primitives.h"

using namespace render;

namespace {

constexpr QRgb kBlack = 0xFF000000;

QImage Blank(int w = 200, int h = 200) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kBlack);
    return image;
}

// Bounding box of the pixels that differ from black.
QRect Drawn(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kBlack) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

}  // namespace

TEST(DesignSpace, ScalesEachAxisWithTruncation) {
    // At the design size every constant maps to itself.
    EXPECT_EQ(design::X(1137, 1240.0f), 1137);
    EXPECT_EQ(design::Y(716, 716.0f), 716);
    // 620 x 358 halves every anchor, truncating: the gauge centre and the fan arc's radius.
    EXPECT_EQ(design::X(522, 620.0f), 261);
    EXPECT_EQ(design::Y(272, 358.0f), 136);
    EXPECT_EQ(design::Y(67, 358.0f), 33);
    EXPECT_FLOAT_EQ(design::PenWidth(17, 358.0f, 1.0), 8.5f);
    EXPECT_FLOAT_EQ(design::PenWidth(17, 358.0f, 1.25), 6.8f);
    // A window not in the 1240:716 ratio: x follows the width, radii follow the height only.
    EXPECT_EQ(design::X(522, 1920.0f), 808);  // 522 x 1920 / 1240 = 808.25
    EXPECT_EQ(design::Y(67, 1080.0f), 101);   // 101.06
    EXPECT_EQ(design::YFine(479.5, 358.0f), 239);
    // A square centred on a design x with a half-size scaled as y is truncated once.
    EXPECT_EQ(design::XPlusYLength(1, 1, 620.0f, 358.0f), 1);  // 0.5 + 0.5
    const Rect r = design::ToClient(Rect{1137, 5, 1167, 35}, 620.0f, 358.0f);
    EXPECT_EQ(r, (Rect{568, 2, 583, 17}));
}

TEST(DesignSpace, ProductIsFormedInSinglePrecisionFirst) {
    // 16777217 is not representable as a float: the product rounds before the division.
    const float w = 16777217.0f;  // rounds to 16777216
    EXPECT_EQ(design::X(1240, w), 16777216);
}

TEST(FormatNumber, WholeValuesWithoutDecimalsOthersWithTwo) {
    struct Case {
        float value;
        const char* unit;
        const char* text;
    };
    const Case cases[] = {
        {230.0f, "", "230"},
        {3.25f, "V", "3.25 V"},
        {2000.0f, "RPM", "2000 RPM"},
        {0.5f, "", "0.50"},
        {-12.0f, "", "-12"},
        {229.75f, "", "229.75"},
        {NAN, "", "nan"},
        {1e12f, "", "999999995904.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, QString::fromUtf8(c.unit)), QString::fromUtf8(c.text))
            << c.value;
    }
}

TEST(TextRects, NumberBoxesAreOnePixelWiderThanLabelBoxes) {
    // w = 40, h = 19: h / 2 truncates to 9.
    EXPECT_EQ(NumberTextRect(100, 50, 40, 19, 0), (Rect{99, 41, 140, 59}));
    EXPECT_EQ(NumberTextRect(100, 50, 41, 19, 1), (Rect{79, 41, 121, 59}));
    EXPECT_EQ(NumberTextRect(100, 50, 40, 19, 2), (Rect{60, 41, 100, 59}));
    EXPECT_EQ(LabelTextRect(100, 50, 40, 19, 0), (Rect{100, 41, 140, 59}));
    EXPECT_EQ(LabelTextRect(100, 50, 41, 19, 1), (Rect{80, 41, 120, 59}));
    EXPECT_EQ(LabelTextRect(100, 50, 40, 19, 2), (Rect{60, 41, 100, 59}));
    EXPECT_TRUE(NumberTextRect(100, 50, 40, 19, 3).IsEmpty());
    EXPECT_TRUE(LabelTextRect(100, 50, 40, 19, -1).IsEmpty());
}

TEST(DrawText, AnchorsPlaceTheTextAndABadAnchorDrawsNothing) {
    fonts::RegisterEmbeddedFont({});
    const QFont font = fonts::MakeFont(138, 96.0);
    // Left anchor: nothing left of x; right anchor: nothing at or right of x.
    QImage left = Blank(300, 60);
    DrawNumber(&left, 100, 30, 88.0f, &font, 0xFFFFFF, QString(), kAnchorLeft);
    const QRect l = Drawn(left);
    ASSERT_FALSE(l.isEmpty());
    EXPECT_GE(l.left(), 99);
    EXPECT_LE(std::abs(l.center().y() - 30), 4);

    QImage right = Blank(300, 60);
    DrawNumber(&right, 100, 30, 88.0f, &font, 0xFFFFFF, QString(), kAnchorRight);
    const QRect r = Drawn(right);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_LT(r.right(), 100);

    QImage centre = Blank(300, 60);
    DrawLabel(&centre, 150, 30, &font, 0xFFFFFF, QStringLiteral("888"), kAnchorCentre);
    EXPECT_LE(std::abs(Drawn(centre).center().x() - 150), 2);

    // Anchor 3 draws nothing, and the frame's painter keeps the font it had.
    QImage bad = Blank(300, 60);
    {
        const FramePainter frame(&bad);
        QFont previous(QStringLiteral("Sans"));
        previous.setPixelSize(7);
        frame.painter()->setFont(previous);
        DrawNumber(frame.canvas(), 100, 30, 88.0f, &font, 0xFFFFFF, QString(), 3);
        DrawLabel(frame.canvas(), 100, 30, &font, 0xFFFFFF, QStringLiteral("x"), 3);
        DrawNumber(frame.canvas(), 100, 30, 88.0f, &font, 0xFFFFFF, QString(), kAnchorLeft);
        EXPECT_EQ(frame.painter()->font(), previous);
    }
    EXPECT_EQ(Drawn(bad), l);                                          // only the anchor-0 text
    DrawNumber(&bad, 100, 30, 1.0f, nullptr, 0xFFFFFF, QString(), 0);  // null font: nothing
    EXPECT_EQ(Drawn(bad), l);
}

TEST(DrawHoverImage, ShrunkRectangleDecidesAndNoPointerNeverDraws) {
    QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xFFFF0000);
    const Rect rect{20, 30, 60, 70};
    struct Case {
        int x, y;
        bool drawn;
    };
    const Case cases[] = {
        {25, 35, true},  {24, 35, false}, {25, 34, false}, {54, 64, true},
        {55, 40, false}, {40, 65, false}, {-1, -1, false}, {40, 50, true},
    };
    for (const Case& c : cases) {
        QImage target = Blank(100, 100);
        EXPECT_EQ(DrawHoverImage(&target, rect, &picture, c.x, c.y, 5), c.drawn)
            << c.x << "," << c.y;
        if (c.drawn) {
            EXPECT_EQ(Drawn(target), QRect(20, 30, 40, 40));  // the whole, unshrunk rectangle
            EXPECT_EQ(target.pixel(40, 50), 0xFFFF0000);
        } else {
            EXPECT_TRUE(Drawn(target).isEmpty());
        }
    }
    QImage target = Blank(100, 100);
    const QImage failed;
    EXPECT_FALSE(DrawHoverImage(&target, rect, &failed, 40, 50, 5));
    EXPECT_FALSE(DrawHoverImage(&target, rect, nullptr, 40, 50, 5));
}

TEST(DrawGradientDot, ChannelsWrapModulo256) {
    EXPECT_EQ(ShiftChannels(0xDC1450, -50), 0xAAE21Eu);
    EXPECT_EQ(ShiftChannels(0xDC1450, 50), 0x0E4682u);
    EXPECT_EQ(ShiftChannels(0xB43C3C, -50), 0x820A0Au);
    EXPECT_EQ(ShiftChannels(0xB43C3C, 50), 0xE66E6Eu);
    // The dot itself runs along its diagonal from the start colour to the end colour: a pixel
    // 20 % of the way along is 20 % between them (one pixel = 1/80 of the way for d = 80).
    QImage image = Blank(100, 100);
    DrawGradientDot(&image, 50, 50, 0xDC1450, 80);
    auto along = [](int from, int to, double t) { return from + t * (to - from); };
    const QColor near = image.pixelColor(26, 26);  // t = 16 / 80
    EXPECT_NEAR(near.red(), along(0xAA, 0x0E, 0.2), 3);
    EXPECT_NEAR(near.green(), along(0xE2, 0x46, 0.2), 3);
    EXPECT_NEAR(near.blue(), along(0x1E, 0x82, 0.2), 3);
    const QColor far = image.pixelColor(74, 74);  // t = 64 / 80
    EXPECT_NEAR(far.red(), along(0xAA, 0x0E, 0.8), 3);
    EXPECT_NEAR(far.blue(), along(0x1E, 0x82, 0.8), 3);
}

TEST(DrawArcGauge, ArcRunsClockwiseFromStartAndHaloIsWider) {
    // Start 130, sweep 280: drawn at the top (270 degrees), absent at the bottom (90).
    QImage image = Blank(200, 200);
    DrawArcGauge(&image, 100, 100, 60, 6.0f, 0xFF00CCFF, 130.0f, 280.0f, false);
    EXPECT_EQ(image.pixel(100, 40), 0xFF00CCFF);  // top
    EXPECT_EQ(image.pixel(100, 160), kBlack);     // bottom gap
    EXPECT_EQ(image.pixel(40, 100), 0xFF00CCFF);  // left (180)

    // A short clockwise sweep from 0 reaches +y (downward), not -y.
    QImage shortArc = Blank(200, 200);
    DrawArcGauge(&shortArc, 100, 100, 60, 6.0f, 0xFFFF6600, 0.0f, 90.0f, false);
    EXPECT_NE(shortArc.pixel(143, 143), kBlack);
    EXPECT_EQ(shortArc.pixel(143, 57), kBlack);

    // Halo: the arc is 2.5 x 6 = 15 wide, the halo 19; measure along the left radius.
    QImage halo = Blank(200, 200);
    DrawArcGauge(&halo, 100, 100, 60, 6.0f, 0xFF00CC00, 130.0f, 280.0f, true);
    int arc = 0;
    int any = 0;
    for (int x = 20; x < 70; ++x) {
        const QRgb p = halo.pixel(x, 100);
        arc += p == 0xFF00CC00 ? 1 : 0;
        any += p != kBlack ? 1 : 0;
    }
    EXPECT_NEAR(arc, 15, 1);
    EXPECT_NEAR(any, 19, 1);
    const QColor rim = halo.pixelColor(100 - 60 - 8, 100);  // inside the halo, outside the arc
    EXPECT_GT(rim.red(), 0);
    EXPECT_EQ(rim.red(), rim.blue());  // white at alpha 80 over black: grey
}

TEST(DrawKnob, RimIsDarkLightDarkAndCentreIsSolid) {
    QImage image = Blank(100, 100);
    DrawKnob(&image, 0x00CCFF, 50, 50, 60);
    // Rim column at x = 50 between face (radius 27) and rim (30): top dark, middle row light.
    const QColor top = image.pixelColor(50, 21);
    const QColor side = image.pixelColor(21, 50);
    EXPECT_LT(top.red(), 0x80);
    EXPECT_GT(side.red(), 0xC0);
    EXPECT_EQ(image.pixel(50, 50), 0xFF00CCFF);
    // Face: light toward the bottom left, dark toward the top right.
    EXPECT_GT(image.pixelColor(33, 67).red(), image.pixelColor(67, 33).red());
}

TEST(FillRectAndDot, FillTheirAreaAndNoMore) {
    QImage image = Blank(100, 100);
    FillRect(&image, 10, 20, 30, 40, 0x00FF00);
    EXPECT_EQ(image.pixel(20, 30), 0xFF00FF00);
    EXPECT_EQ(image.pixel(35, 30), kBlack);
    FillDot(&image, 0xFF6600, 70, 70, 20);
    EXPECT_EQ(image.pixel(70, 70), 0xFFFF6600);
    EXPECT_EQ(image.pixel(70, 85), kBlack);
    FillRect(nullptr, 0, 0, 1, 1, 0);  // null context draws nothing and does not crash
}

TEST(FillSurfaceWithImage, StretchesOverTheWholeBuffer) {
    QImage picture(4, 2, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xFF102030);
    QImage target = Blank(64, 48);
    FillSurfaceWithImage(&target, &picture);
    EXPECT_EQ(target.pixel(0, 0), 0xFF102030);
    EXPECT_EQ(target.pixel(63, 47), 0xFF102030);
    QImage untouched = Blank(8, 8);
    FillSurfaceWithImage(&untouched, nullptr);
    EXPECT_TRUE(Drawn(untouched).isEmpty());
}

TEST(DrawArcGauge, StoredArcsMatchTheStrokedArc) {
    // Arcs are blended from stored rings and stored tracks; they must look as the pen strokes
    // them, on any background, for any radius, sweep and direction.
    struct Case {
        int radius;
        float pen;
        std::uint32_t argb;
        float start, sweep;
    };
    const Case cases[] = {
        {67, 17.0f, 0xFF00CCFF, 130.0f, 280.0f},  {122, 36.0f, 0xFFFF6600, 130.0f, 151.3f},
        {152, 12.0f, 0xFF00FF00, 130.0f, 3.7f},   {152, 12.0f, 0xFFFF0000, 130.0f, 200.25f},
        {122, 36.0f, 0x7D505050, 130.0f, 280.0f}, {40, 9.5f, 0xFF00CCFF, 10.0f, -95.0f},
        {459, 36.3f, 0xFFFF6600, 130.0f, 97.85f}, {60, 6.0f, 0xFF00CCFF, 0.0f, 359.0f},
    };
    for (const Case& c : cases) {
        const int size = 2 * (c.radius + 30);
        const int centre = size / 2;
        QImage background(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                background.setPixel(x, y, qRgb(x * 255 / size, 40, y * 255 / size));
            }
        }
        QImage drawn = background.copy();
        DrawArcGauge(&drawn, centre, centre, c.radius, c.pen, c.argb, c.start, c.sweep, false);

        QImage stroked = background.copy();
        {
            QPainter p(&stroked);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(0.5, 0.5);
            const QRectF square(centre - c.radius, centre - c.radius, 2 * c.radius, 2 * c.radius);
            QPainterPath arc;
            arc.arcMoveTo(square, -c.start);
            arc.arcTo(square, -c.start, -c.sweep);
            p.setPen(
                QPen(QColor::fromRgba(c.argb), c.pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(arc);
        }
        int worst = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = stroked.pixel(x, y);
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, d);
            }
        }
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " sweep " << c.sweep);
        // Edge pixels may differ by the curves' flattening (a fraction of a pixel); a wrong cut or
        // a missing cap shows as whole pixels of the wrong colour.
        EXPECT_LT(worst, 64);
    }
}
