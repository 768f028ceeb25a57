// The bridged unit's layout, home page and settings page, checked on rendered offscreen frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "render/DashboardFrame.h"
#include "units/DeviceHID.h"

using namespace dashtest;

namespace {

// Design client size: at this size one design point is one client pixel, and (522, 272) is the
// centre of the gauge circles that ArcPixel samples.
constexpr int kW = 1240;
constexpr int kH = 716;
constexpr int kCentreX = 522;
constexpr int kCentreY = 272;
// Colour of the fan readout, the ring readouts, the duty text and most settings texts.
constexpr std::uint32_t kAccent = 0x00CCFF;

// Fixture with a bridged unit on a simulated bench, attached to a black buffer of the design size
// before each test.
class BridgedDashboard : public ::testing::Test {
  protected:
    void SetUp() override { Attach(d, buffer, kW, kH); }

    // Each frame moves a gauge 30 % of its remaining gap and snaps it within 0.1 degree, so a full
    // 280-degree swing lands in 23 frames; 40 frames leave every target reached exactly.
    void SettleTo(float fan, float power, float temperature) {
        d.gaugeTarget[DeviceHID::kFanGauge] = fan;
        d.gaugeTarget[DeviceHID::kPowerGauge] = power;
        d.gaugeTarget[DeviceHID::kTemperatureGauge] = temperature;
        for (int i = 0; i < 40; ++i) {
            Frame(d, buffer);
        }
    }

    SimBench bench;
    DeviceHID d{bench.bus, bench.pacer};
    QImage buffer;
};

// True for a pixel near kAccent (0x00CCFF): strong blue with little red.
bool Accent(QRgb p) {
    return qBlue(p) > 200 && qRed(p) < 60;
}

}  // namespace

TEST_F(BridgedDashboard, FanGaugeGlidesToFifteenHundredRpmAndSnaps) {
    SettleTo(0.0f, 0.0f, 0.0f);
    // The fan scale puts 2000 RPM at the full 280-degree sweep, so 1500 RPM is 1500 x 280 / 2000.
    d.gaugeTarget[DeviceHID::kFanGauge] = 1500.0f * 280.0f / 2000.0f;  // 210 degrees
    std::vector<float> angles;
    for (int i = 0; i < 30; ++i) {
        Frame(d, buffer);
        angles.push_back(d.DisplayAngle(DeviceHID::kFanGauge));
    }
    // From 0, each frame adds 30 % of the gap: 0.3 x 210 = 63, then 63 + 0.3 x 147 = 107.1, then
    // 107.1 + 0.3 x 102.9 = 137.97.
    EXPECT_FLOAT_EQ(angles[0], 63.0f);
    EXPECT_NEAR(angles[1], 107.1f, 1e-3);
    EXPECT_NEAR(angles[2], 137.97f, 1e-3);
    // The gauge must land on exactly 210 at some frame after the first, not only approach it.
    const auto snapped = std::find(angles.begin(), angles.end(), 210.0f);
    ASSERT_NE(snapped, angles.end());
    ASSERT_NE(snapped, angles.begin());
    const float before = *(snapped - 1);
    EXPECT_GE(210.0f - before, 0.1f);  // the step before was still outside the snap
    EXPECT_LT(210.0f - (before + (210.0f - before) * 0.3f), 0.1f);  // this step came within it
    EXPECT_TRUE(std::all_of(snapped, angles.end(), [](float a) { return a == 210.0f; }));
}

// 85 keeps the arc green and 86 turns it red, which pins the threshold as strictly above 85. With
// the target at 280 the whole arc is drawn, and 180 degrees on radius 152 lies on it.
TEST_F(BridgedDashboard, TemperatureArcTurnsRedAboveEightyFiveDegrees) {
    const struct {
        int temperature;
        bool red;
    } cases[] = {{85, false}, {86, true}};
    for (const auto& c : cases) {
        d.temperature = c.temperature;
        SettleTo(0.0f, 0.0f, 280.0f);
        const QRgb p = ArcPixel(buffer, kCentreX, kCentreY, 152, 180.0);
        EXPECT_EQ(qRed(p) > 200, c.red) << c.temperature;
        EXPECT_EQ(qGreen(p) > 200, !c.red) << c.temperature;
    }
}

// Each case starts from 140, mid-sweep. Infinity must end at 280, and NaN or a negative target at
// 0. The orange power colour at 400 degrees on radius 122 must show only when the gauge is full.
TEST_F(BridgedDashboard, PowerTargetsOutOfRangeAreClamped) {
    // A rating of 0 makes the power target a division by zero: +inf with power flowing, NaN
    // without.
    const struct {
        float target;
        float angle;
    } cases[] = {{std::numeric_limits<float>::infinity(), 280.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {-30.0f, 0.0f}};
    for (const auto& c : cases) {
        SettleTo(0.0f, 140.0f, 0.0f);
        SettleTo(0.0f, c.target, 0.0f);
        EXPECT_EQ(d.DisplayAngle(DeviceHID::kPowerGauge), c.angle) << c.target;
        const QRgb p = ArcPixel(buffer, kCentreX, kCentreY, 122, 400.0);
        EXPECT_EQ(qRed(p) > 200 && qGreen(p) > 60, c.angle == 280.0f) << c.target;
    }
}

// With no targets set, all gauges settle at 280. The readouts show the construction values 2000
// RPM, 1250 W and 65 °C, plus zero in two more readouts. Anchor 1 centres the text on x, and
// anchor 2 ends it at x.
TEST_F(BridgedDashboard, FirstFramesShowTheConstructionValues) {
    const fonts::FontSet& f = Fonts(kH);
    for (int i = 0; i < 40; ++i) {
        Frame(d, buffer);
    }
    for (int g : {DeviceHID::kFanGauge, DeviceHID::kPowerGauge, DeviceHID::kTemperatureGauge}) {
        EXPECT_EQ(d.DisplayAngle(g), 280.0f);
    }
    EXPECT_LT(NumberMismatch(buffer, 519, 268, 2000.0f, f.main, kAccent, "RPM", 1), kShown);
    EXPECT_LT(NumberMismatch(buffer, 519, 380, 1250.0f, f.large, 0xFF6600, "W", 1), kShown);
    EXPECT_LT(NumberMismatch(buffer, 615, 405, 65.0f, f.medium, 0x00FF00, "°C", 1), kShown);
    EXPECT_LT(
        NumberMismatch(buffer, d.ringReadoutX, d.ringReadoutY[0], 0.0f, f.large, kAccent, "", 2),
        kShown);
    EXPECT_LT(NumberMismatch(buffer, design::X(318, kW), design::Y(572, kH), 0.0f, f.medium,
                             kAccent, "", 2),
              kShown);
    // 1050 W must not match at the power readout, which shows the check tells numbers apart.
    EXPECT_GT(NumberMismatch(buffer, 519, 380, 1050.0f, f.large, 0xFF6600, "W", 1), kNotShown);
}

// A solid magenta panel frame marks where the hover frame is drawn. With the pointer inside the
// middle panel, the frame appears at that panel's corner but not on the right panel. Page 2 must
// render pixel for pixel like page 0, while page 1, the settings page, differs.
TEST_F(BridgedDashboard, AnyPageButTheSettingsPageIsTheHomePage) {
    const QImage frame = Solid(0xFFFF00FF);
    DevicePictures pictures = d.pictures();
    pictures.panelFrame = &frame;
    d.TakePictures(pictures);
    const Rect m = d.middlePanelRect;
    SettleTo(100.0f, 100.0f, 100.0f);
    d.ShowPage(0);
    Frame(d, buffer, m.left + 10, m.top + 10);
    const QImage home = buffer.copy();
    EXPECT_EQ(home.pixel(m.left + 1, m.top + 1), 0xFFFF00FF);  // hover frame under the pointer
    EXPECT_NE(home.pixel(d.rightPanelRect.left + 1, d.rightPanelRect.top + 1), 0xFFFF00FF);

    d.ShowPage(2);
    Frame(d, buffer, m.left + 10, m.top + 10);
    EXPECT_EQ(buffer, home);
    d.ShowPage(1);
    Frame(d, buffer, m.left + 10, m.top + 10);
    EXPECT_NE(buffer, home);
}

TEST_F(BridgedDashboard, LayoutHalvesAtHalfSizeAndKeepsTheKnobOnTheTrack) {
    // The knob is set at x = 400 at the design size. Each Layout rescales the stored knob x by the
    // width ratio and truncates, giving 400 x 620 / 1240 = 200 here; the later steps give 619.35
    // and 399.77.
    d.DragKnob(400);
    d.SetClientSize(620.0f, 358.0f);
    d.Layout();
    EXPECT_EQ(d.knobX(), 200);
    EXPECT_EQ(d.trackRect, (Rect{100, 132, 527, 150}));
    EXPECT_EQ(d.trackY, 143);
    // Half of the 14 used at the design width.
    EXPECT_EQ(d.trackThickness, 7);
    EXPECT_EQ(d.settingsAnchors[0], (DeviceHID::Point{135, 239}));  // 479.5 x 358 / 716
    EXPECT_EQ(d.settingsAnchors[3], (DeviceHID::Point{147, 287}));  // 575.5 x 358 / 716
    EXPECT_EQ(d.pageButton[1], (Rect{6, 119, 19, 135}));
    EXPECT_EQ(d.hasPages, 1);

    d.SetClientSize(1920.0f, 1080.0f);
    d.Layout();
    EXPECT_EQ(d.knobX(), 619);  // 200 x 1920 / 620
    d.SetClientSize(1240.0f, 716.0f);
    d.Layout();
    EXPECT_EQ(d.knobX(), 399);  // the truncations add up
}

// --- Settings page ---

TEST_F(BridgedDashboard, ModeDotFillsTheChosenMark) {
    // Page 1 is the settings page. The chosen mode's mark must be accent-coloured and the other
    // mark must not: (187, 187) is the automatic mark and (187, 223) the custom one.
    d.ShowPage(1);
    const struct {
        int mode;
        bool automatic;
    } cases[] = {{DeviceHID::kFanModeAutomatic, true}, {DeviceHID::kFanModeCustom, false}};
    for (const auto& c : cases) {
        d.ChooseFanMode(static_cast<FanMode>(c.mode));
        Frame(d, buffer);
        EXPECT_EQ(Accent(buffer.pixel(187, 187)), c.automatic) << c.mode;
        EXPECT_EQ(Accent(buffer.pixel(187, 223)), !c.automatic) << c.mode;
    }
}

// Attach lays the unit out again at each width with the design height; the width alone decides the
// track thickness, 14 at 1240 and 13 at 1152.
TEST_F(BridgedDashboard, TrackAndKnobFollowTheThickness) {
    const struct {
        int width;
        int thickness;
        double filledHeight;
    } cases[] = {{1240, 14, 14.0}, {1152, 13, 12.0}};
    for (const auto& c : cases) {
        Attach(d, buffer, c.width, kH);
        ASSERT_EQ(d.trackThickness, c.thickness);
        d.ShowPage(1);
        d.DragKnob(d.trackRect.right);
        Frame(d, buffer);
        // The column is sampled three thicknesses right of the track's left end, away from the
        // knob at the right end.
        const int x = d.trackLeft + 3 * c.thickness;
        double coverage = 0.0;
        for (int y = d.trackY - 20; y <= d.trackY + 20; ++y) {
            // Dividing green by 204 (0xCC, kAccent's green) counts a fully covered pixel as 1 and
            // an edge pixel as its share, so the sum over the 41 rows is the filled height in
            // pixels.
            coverage += qGreen(buffer.pixel(x, y)) / 204.0;
        }
        EXPECT_NEAR(coverage, c.filledHeight, 0.3) << c.width;
        int knobRight = d.knobX();
        // Walks right from the knob centre along the track line to the first black pixel, which
        // measures the knob's radius.
        while (buffer.pixel(knobRight + 1, d.trackY) != kBlack) {
            ++knobRight;
        }
        EXPECT_NEAR(knobRight - d.knobX(), c.thickness, 1) << c.width;  // diameter 2 x thickness
    }
}

// The knob's x decides fanDuty: the track's left end gives 20 and its right end gives 100. The
// duty must be printed in kAccent, ending at dutyTextX.
TEST_F(BridgedDashboard, DutyFollowsTheKnobAndIsPrintedAtBothEnds) {
    const fonts::FontSet& f = Fonts(kH);
    d.ShowPage(1);
    const struct {
        int knob;
        int duty;
    } cases[] = {{d.trackRect.left, 20}, {d.trackRect.right, 100}};
    for (const auto& c : cases) {
        d.DragKnob(c.knob);
        Frame(d, buffer);
        EXPECT_EQ(d.fanDuty.load(), c.duty);
        EXPECT_LT(NumberMismatch(buffer, d.dutyTextX, d.fanTextY, static_cast<float>(c.duty),
                                 f.medium, kAccent, "", 2),
                  kShown)
            << c.duty;
    }
}

namespace {

// Share of the pixels in the text box of DrawLabel(x, y, text) that differ from the same label
// drawn alone on black: about 0 when the frame shows that text there, in that colour.
double LabelMismatch(const QImage& frame, int x, int y, const QString& text, const QFont& font,
                     std::uint32_t rgb) {
    // Works like NumberMismatch for plain labels. It draws the text alone on black, then counts
    // the pixels in its label box whose summed channel difference exceeds 60.
    QImage reference(frame.size(), QImage::Format_RGB32);
    reference.fill(kBlack);
    render::DrawLabel(&reference, x, y, &font, rgb, text, render::kAnchorLeft);
    const QFontMetrics metrics(font, &reference);
    const Rect box = render::LabelTextRect(x, y, metrics.horizontalAdvance(text), metrics.height(),
                                           render::kAnchorLeft);
    int differing = 0;
    int total = 0;
    for (int py = std::max(0, box.top); py < std::min(frame.height(), box.bottom); ++py) {
        for (int px = std::max(0, box.left); px < std::min(frame.width(), box.right); ++px) {
            const QRgb a = frame.pixel(px, py);
            const QRgb b = reference.pixel(px, py);
            const int diff = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                             std::abs(qBlue(a) - qBlue(b));
            differing += diff > 60 ? 1 : 0;
            ++total;
        }
    }
    // A box with no pixels inside the frame returns 1.0, which reads as not shown.
    return total == 0 ? 1.0 : static_cast<double>(differing) / total;
}

}  // namespace

// Sets six identity values and checks ten texts on the settings page; the other four texts are
// drawn without being set here. Each text must match in its own colour and fail in the other, so a
// text drawn in the wrong colour is caught.
TEST_F(BridgedDashboard, SettingsPageShowsTheTenIdentityTextsInTheirColours) {
    d.modelName.Set(QStringLiteral("ZR5PA"));
    // 7.5 is printed with two decimals, as 7.50 A, while the whole values 100 and 1200 are printed
    // without decimals.
    d.ratedInputCurrent = 7.5f;
    d.ratedOutputCurrent = 100.0f;
    d.serialText.Set(QStringLiteral("SN-0042"));
    d.ratedOutputPower = 1200.0f;
    d.firmwareVersionText.Set(QStringLiteral("QX-1.02-1.003"));
    d.ShowPage(1);
    Frame(d, buffer);
    const QFont& font = Fonts(kH).medium;
    constexpr std::uint32_t kWhite = 0xFFFFFF;

    // At the design size a design point is a client pixel; y 479.5 and 575.5 truncate.
    struct Text {
        int x, y;
        const char* text;  // as shown; numbers with their unit
        std::uint32_t rgb;
        std::uint32_t otherRgb;  // the colour it must not be drawn in
        bool number;
        float value;
        const char* unit;
    };
    const Text texts[] = {
        {270, 479, "ZR5PA", kAccent, kWhite, false, 0, ""},
        {270, 511, "钛金牌", kAccent, kWhite, false, 0, ""},
        {294, 543, "7.50 A", kAccent, kWhite, true, 7.5f, "A"},
        {294, 575, "100 A", kAccent, kWhite, true, 100.0f, "A"},
        {274, 607, "SN-0042", kAccent, kWhite, false, 0, ""},
        {592, 479, "1200 W", kAccent, kWhite, true, 1200.0f, "W"},
        {592, 511, "100-240V", kAccent, kWhite, false, 0, ""},
        {592, 543, "10年", kAccent, kWhite, false, 0, ""},
        {592, 575, "QX-1.02-1.003", kWhite, kAccent, false, 0, ""},
        {946, 512, "26.0430.0001", kWhite, kAccent, false, 0, ""},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        // Numbers are redrawn through NumberMismatch with their value and unit, so the check uses
        // the same formatting as the page; other texts are compared as labels.
        const auto mismatch = [&](std::uint32_t rgb) {
            return t.number ? NumberMismatch(buffer, t.x, t.y, t.value, font, rgb,
                                             QString::fromUtf8(t.unit), render::kAnchorLeft)
                            : LabelMismatch(buffer, t.x, t.y, QString::fromUtf8(t.text), font, rgb);
        };
        EXPECT_LT(mismatch(t.rgb), kShown);
        EXPECT_GT(mismatch(t.otherRgb), kNotShown) << "drawn in the wrong colour";
    }
}
