// The direct unit's dashboard, checked on rendered offscreen frames.
#include <gtest/gtest.h>

#include <limits>

#include "render/DashboardFrame.h"

using namespace dashtest;

namespace {

// Design client size and the centre of the gauge circles that ArcPixel samples.
constexpr int kW = 1240;
constexpr int kH = 716;
constexpr int kCentreX = 522;
constexpr int kCentreY = 320;
// Gauge indexes of this unit; SettleTo takes its arguments in this order.
enum { kFan = 0, kTemperature = 1, kPower = 2 };

class DirectDashboard : public ::testing::Test {
  protected:
    void SetUp() override { Attach(d, buffer, kW, kH); }

    void SettleTo(float fan, float temperature, float power) {
        d.gaugeTarget[kFan] = fan;
        d.gaugeTarget[kTemperature] = temperature;
        d.gaugeTarget[kPower] = power;
        for (int i = 0; i < 40; ++i) {
            Frame(d, buffer);
        }
    }

    SimBench bench;
    // The direct unit is the base Device type, built on the simulated bench's bus and pacer.
    Device d{bench.bus, bench.pacer};
    QImage buffer;
};

}  // namespace

TEST_F(DirectDashboard, GaugesGlideThirtyPercentAndReachTheirTargetsExactly) {
    SettleTo(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(d.DisplayAngle(kFan), 0.0f);
    d.gaugeTarget[kFan] = 280.0f;
    d.gaugeTarget[kTemperature] = 20.16f;
    int fanReached = 0;
    int temperatureReached = 0;
    for (int step = 1; step <= 30; ++step) {
        Frame(d, buffer);
        if (fanReached == 0 && d.DisplayAngle(kFan) == 280.0f) {
            fanReached = step;
        }
        if (temperatureReached == 0 && d.DisplayAngle(kTemperature) == 20.16f) {
            temperatureReached = step;
        }
        if (step == 1) {
            EXPECT_FLOAT_EQ(d.DisplayAngle(kFan), 84.0f);
        }
    }
    EXPECT_EQ(fanReached, 23);
    EXPECT_EQ(temperatureReached, 15);
}

// 65 keeps the outer arc green and 66 turns it red. With the temperature target at 280 the full
// arc is drawn, and 180 degrees on radius 162 lies on it.
TEST_F(DirectDashboard, OuterArcTurnsRedAboveSixtyFiveDegrees) {
    const struct {
        int temperature;
        bool red;
    } cases[] = {{65, false}, {66, true}};
    for (const auto& c : cases) {
        d.temperature = c.temperature;
        SettleTo(0.0f, 280.0f, 0.0f);
        const QRgb p = ArcPixel(buffer, kCentreX, kCentreY, 162, 180.0);
        EXPECT_EQ(qRed(p) > 200, c.red) << c.temperature;
        EXPECT_EQ(qGreen(p) > 200, !c.red) << c.temperature;
    }
}

// Each case starts from 140, mid-sweep. Infinity must clamp to 280, and a negative or NaN target
// to 0.
TEST_F(DirectDashboard, OutOfRangeTargetsAreClampedToTheSweep) {
    const struct {
        float target;
        float angle;
    } cases[] = {{-50.0f, 0.0f},
                 {std::numeric_limits<float>::infinity(), 280.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        SettleTo(140.0f, 0.0f, 0.0f);
        SettleTo(c.target, 0.0f, 0.0f);
        EXPECT_EQ(d.DisplayAngle(kFan), c.angle) << c.target;
        // Near the end of the sweep the value arc shows only when the gauge is full.
        const QRgb p = ArcPixel(buffer, kCentreX, kCentreY, 72, 400.0);
        EXPECT_EQ(qBlue(p) > 200, c.angle == 280.0f) << c.target;
    }
}

// With targets untouched, all three gauges settle at 280. The readouts show 2000 RPM, 1050 W and
// 65 °C, with zero in three more readouts.
TEST_F(DirectDashboard, FirstFramesShowTheConstructionValues) {
    const fonts::FontSet& f = Fonts(kH);
    for (int i = 0; i < 40; ++i) {
        Frame(d, buffer);
    }
    for (int g : {kFan, kTemperature, kPower}) {
        EXPECT_EQ(d.DisplayAngle(g), 280.0f);
    }
    EXPECT_LT(NumberMismatch(buffer, 519, 315, 2000.0f, f.main, 0x00CCFF, "RPM", 1), kShown);
    EXPECT_LT(NumberMismatch(buffer, 519, 431, 1050.0f, f.large, 0xFF6600, "W", 1), kShown);
    EXPECT_LT(NumberMismatch(buffer, 615, 469, 65.0f, f.medium, 0x00FF00, "°C", 1), kShown);
    EXPECT_LT(NumberMismatch(buffer, 428, 469, 0.0f, f.medium, 0x00FF00, "°C", 1), kShown);
    EXPECT_LT(NumberMismatch(buffer, 920, 230, 0.0f, f.medium, 0x00CCFF, "", 1), kShown);
    EXPECT_LT(NumberMismatch(buffer, 317, 608, 0.0f, f.medium, 0x00CCFF, "", 1), kShown);
    // The check tells numbers apart.
    EXPECT_GT(NumberMismatch(buffer, 519, 431, 1250.0f, f.large, 0xFF6600, "W", 1), kNotShown);
}

// The ring picture lights only once the pointer is 5 pixels inside the ring rectangle: r.top + 5
// lights it and r.top + 4 does not. The close picture lights at c.left + 6, and a pointer at (-1,
// -1) lights nothing.
TEST_F(DirectDashboard, HoverPictureLightsOnlyWellInsideItsRectangle) {
    const QImage ring = Solid(0xFFFF00FF);
    const QImage close = Solid(0xFF00FF00);
    DevicePictures pictures = d.pictures();
    pictures.ringHover = &ring;
    pictures.closeHover = &close;
    d.TakePictures(pictures);
    const Rect r = d.ringRect[1];
    const Rect c = d.closeButton;
    const struct {
        int x, y;
        bool ring, close;
    } cases[] = {
        {(r.left + r.right) / 2, r.top + 5, true, false},
        {(r.left + r.right) / 2, r.top + 4, false, false},  // within the 5-pixel inset
        {c.left + 6, c.top + 6, false, true},
        {-1, -1, false, false},
    };
    for (const auto& k : cases) {
        Frame(d, buffer, k.x, k.y);
        EXPECT_EQ(buffer.pixel(r.left + 1, r.top + 1) == 0xFFFF00FF, k.ring) << k.x << "," << k.y;
        EXPECT_EQ(buffer.pixel(c.left + 1, c.top + 1) == 0xFF00FF00, k.close) << k.x << "," << k.y;
    }
}

// At the design size, design point (1113, 698) is the same client pixel, the middle of the status
// dot.
TEST_F(DirectDashboard, StatusDotColourFollowsTheConnection) {
    const int x = design::X(1113, kW);
    const int y = design::Y(698, kH);
    buffer.fill(kBlack);
    d.DrawConnected(&buffer);
    const QRgb connected = buffer.pixel(x, y);
    buffer.fill(kBlack);
    d.DrawDisconnected(&buffer);
    const QRgb disconnected = buffer.pixel(x, y);
    // The middle of the gradient is halfway between its wrapped ends: 0xAAE21E to 0x0E4682 for the
    // connected dot, 0x820A0A to 0xE66E6E for the other.
    EXPECT_NEAR(qRed(connected), 0x5C, 12);
    EXPECT_NEAR(qGreen(connected), 0x94, 12);
    EXPECT_NEAR(qBlue(connected), 0x50, 12);
    // Disconnected: red (0x82 + 0xE6) / 2 = 0xB4; green and blue are both (0x0A + 0x6E) / 2 =
    // 0x3C.
    EXPECT_NEAR(qRed(disconnected), 0xB4, 12);
    EXPECT_NEAR(qGreen(disconnected), 0x3C, 12);
    EXPECT_NEAR(qBlue(disconnected), 0x3C, 12);
}
