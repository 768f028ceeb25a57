// A frame the frame host repaints only where something changed must be the very picture a full
// repaint gives. Two identical unit models go through the same sequence of readings, pointer
// positions and page switches; one host redraws only what changed, the other everything, and the
// two composition buffers are compared pixel for pixel after every frame.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "app/AssetLoader.h"
#include "app/FrameHost.h"
#include "render/Dashboards.h"
#include "support/SimBench.h"
#include "units/DeviceHID.h"
#include "units/UiState.h"

namespace {

constexpr int kW = 1240;
constexpr int kH = 716;
constexpr int kNoPointer = -1;

struct Pointer {
    int x = kNoPointer;
    int y = kNoPointer;
};

Pointer Centre(const Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// One unit model with its own frame host, set up as the window does it.
template <class Unit>
struct Shown {
    explicit Shown(assets::PictureSet& pictures) {
        render::AttachDashboard(unit);
        assets::LendPictures(unit, pictures);
        host.SetClientSize(kW, kH);
        host.SetDpiScale(1.0);
        host.CreateBuffers();
        host.CreateStartFonts();
        host.EquipFonts(unit);
        host.SetUp(unit);
        host.Resize(unit, kW, kH, 1.0);
    }
    SimBench bench;
    Unit unit{bench.bus, bench.pacer};
    FrameHost host;
};

class PartialFrame : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        assets::LoadAllImages(direct, bridged, {});
        settingsBackground = assets::LoadImage(assets::kSettingsBackground, {});
        fonts::RegisterEmbeddedFont({});
    }

    // Both hosts compose a frame; the partial one must hand over a region that covers every pixel
    // that changed on its buffer, and end with the same picture as the full one.
    template <class Unit>
    void Step(Shown<Unit>& partial, Shown<Unit>& full, Pointer p, bool connected, int frame) {
        const QImage before = partial.host.composition().copy();
        const QRegion changed = partial.host.Compose(partial.unit, connected, p.x, p.y);
        full.host.RedrawAll();
        full.host.Compose(full.unit, connected, p.x, p.y);
        const QImage& got = partial.host.composition();
        ASSERT_EQ(got, full.host.composition())
            << "frame " << frame << FirstDifference(got, full.host.composition());
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (before.pixel(x, y) != got.pixel(x, y)) {
                    ASSERT_TRUE(changed.contains(QPoint(x, y)))
                        << "frame " << frame << ": pixel " << x << "," << y
                        << " changed outside the region given to the window";
                }
            }
        }
    }

    static std::string FirstDifference(const QImage& a, const QImage& b) {
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    return ": first differing pixel " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        return {};
    }

    static inline assets::PictureSet direct;
    static inline assets::PictureSet bridged;
    static inline QImage settingsBackground;
};

TEST_F(PartialFrame, BridgedUnitMatchesFullRepaintThroughReadingsHoversAndPages) {
    Shown<DeviceHID> partial(bridged);
    Shown<DeviceHID> full(bridged);
    const DeviceHID& u = partial.unit;
    const std::vector<Pointer> pointers{{kNoPointer, kNoPointer},   Centre(u.stripRect),
                                        Centre(u.closeButton),      Centre(u.middlePanelRect),
                                        Centre(u.rightPanelRect),   Centre(u.minimizeButton),
                                        Centre(u.updateButtonRect), {5, 5}};
    // Each action is applied to both models alike.
    const std::vector<std::function<void(DeviceHID&, FrameHost&)>> actions{
        [](DeviceHID& d, FrameHost&) { d.gaugeTarget[DeviceHID::kFanGauge] = 200.0f; },
        [](DeviceHID& d, FrameHost&) {
            d.fanSpeed = 1734;
            d.acInputVoltage = 231.5f;
            d.temperature = 90;  // over the mark: the outer arc turns red
            d.gaugeTarget[DeviceHID::kTemperatureGauge] = 270.0f;
        },
        [](DeviceHID& d, FrameHost&) {
            d.gaugeTarget[DeviceHID::kPowerGauge] = 12.0f;
            d.railVoltage[1] = 5.07f;
            d.efficiency = 94.25f;
        },
        // The page switch: the page changes at once, its background arrives frames later.
        [](DeviceHID& d, FrameHost&) { d.ShowPage(kSettingsPage); },
        [](DeviceHID& d, FrameHost& h) {
            d.SetBackgroundImage(&settingsBackground);
            h.RenderBackground(d);
        },
        [](DeviceHID& d, FrameHost&) { d.ChooseFanMode(kFanModeCustom); },
        [](DeviceHID& d, FrameHost&) { d.DragKnob(d.trackRect.left + d.trackRect.Width() / 3); },
        [](DeviceHID& d, FrameHost&) {
            d.ToggleStartWithSystem();
            d.HoverUpdateButton(true);
        },
        [](DeviceHID& d, FrameHost&) {
            d.HoverUpdateButton(false);
            d.ShowPage(kHomePage);
            d.SetBackgroundImage(&bridged.background);
        },
        [](DeviceHID& d, FrameHost& h) {
            h.RenderBackground(d);
            d.gaugeTarget[DeviceHID::kFanGauge] = 3.0f;
            d.fanSpeed = 0;
        },
    };
    int frame = 0;
    for (std::size_t a = 0; a < actions.size(); ++a) {
        actions[a](partial.unit, partial.host);
        actions[a](full.unit, full.host);
        // A few frames per action: the gauges ease, the pointer wanders, the link comes and goes.
        for (int i = 0; i < 4; ++i, ++frame) {
            const Pointer p = pointers[(a * 3 + static_cast<std::size_t>(i)) % pointers.size()];
            Step(partial, full, p, (frame / 5) % 2 == 0, frame);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST_F(PartialFrame, DirectUnitMatchesFullRepaintThroughReadingsAndHovers) {
    Shown<Device> partial(direct);
    Shown<Device> full(direct);
    const Device& u = partial.unit;
    const std::vector<Pointer> pointers{Centre(u.stripRect),
                                        {kNoPointer, kNoPointer},
                                        Centre(u.closeButton),
                                        Centre(u.maximizeButton),
                                        Centre(u.clearButton)};
    int frame = 0;
    for (int second = 0; second < 6; ++second) {
        for (Device* d : {&partial.unit, &full.unit}) {
            for (std::size_t g = 0; g < d->gaugeTarget.size(); ++g) {
                d->gaugeTarget[g] =
                    static_cast<float>((second * 97 + static_cast<int>(g) * 41) % 281);
            }
            d->fanSpeed = 900 + second * 111;
        }
        for (int i = 0; i < 5; ++i, ++frame) {
            Step(partial, full, pointers[static_cast<std::size_t>(frame) % pointers.size()],
                 second != 3, frame);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// The gauges ease over random targets: steps of a fraction of a degree (the glide's snap), swings
// over the whole scale, both ends of it, and half-turn crossings. A moving arc is redrawn only
// along the stretch its end swept, so any pixel that stretch misses shows here.
template <class Unit>
void EaseThroughRandomTargets(Shown<Unit>& partial, Shown<Unit>& full,
                              const std::function<void(Shown<Unit>&, Shown<Unit>&, int)>& step) {
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> anywhere(0.0f, 280.0f);
    std::uniform_real_distribution<float> nudge(-1.5f, 1.5f);
    std::uniform_int_distribution<int> frames(1, 6);
    std::array<float, 3> target{0.0f, 280.0f, 140.0f};
    int frame = 0;
    for (int second = 0; second < 24; ++second) {
        for (std::size_t g = 0; g < target.size(); ++g) {
            switch ((second + static_cast<int>(g)) % 6) {
                case 0:
                    target[g] = 0.0f;
                    break;
                case 1:
                    target[g] = 280.0f;
                    break;
                case 2:
                    target[g] = std::clamp(target[g] + nudge(random) / 10.0f, 0.0f, 280.0f);
                    break;
                case 3:
                    target[g] = std::clamp(target[g] + nudge(random), 0.0f, 280.0f);
                    break;
                case 4:
                    target[g] = target[g] < 180.0f ? 181.0f + anywhere(random) / 4.0f : 179.0f;
                    break;
                default:
                    target[g] = anywhere(random);
                    break;
            }
        }
        const int temperature = 40 + second * 3;  // crosses both kinds' overheat marks
        for (Unit* d : {&partial.unit, &full.unit}) {
            for (std::size_t g = 0; g < target.size(); ++g) {
                d->gaugeTarget[g] = target[g];
            }
            d->temperature = temperature;
        }
        for (int i = frames(random); i > 0; --i, ++frame) {
            step(partial, full, frame);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST_F(PartialFrame, EasingGaugesMatchFullRepaintThroughRandomSwings) {
    {
        Shown<DeviceHID> partial(bridged);
        Shown<DeviceHID> full(bridged);
        EaseThroughRandomTargets<DeviceHID>(
            partial, full, [this](Shown<DeviceHID>& p, Shown<DeviceHID>& f, int frame) {
                Step(p, f, Pointer{}, true, frame);
            });
    }
    if (HasFatalFailure()) {
        return;
    }
    Shown<Device> partial(direct);
    Shown<Device> full(direct);
    EaseThroughRandomTargets<Device>(partial, full,
                                     [this](Shown<Device>& p, Shown<Device>& f, int frame) {
                                         Step(p, f, Pointer{}, true, frame);
                                     });
}

// The window is handed the changed region alone: a frame where one gauge moved copies a small
// part of the buffer, and nothing outside the region reaches the window.
TEST_F(PartialFrame, WindowReceivesOnlyTheChangedRegion) {
    Shown<DeviceHID> shown(bridged);
    shown.host.Compose(shown.unit, true, kNoPointer, kNoPointer);
    shown.unit.gaugeTarget[DeviceHID::kPowerGauge] = 100.0f;
    const QRegion changed = shown.host.Compose(shown.unit, true, kNoPointer, kNoPointer);
    ASSERT_FALSE(changed.isEmpty());
    long long area = 0;
    for (const QRect& r : changed) {
        area += static_cast<long long>(r.width()) * r.height();
    }
    EXPECT_LT(area, static_cast<long long>(kW) * kH / 10);

    constexpr QRgb kUntouched = 0xFF123456;
    QImage window(kW, kH, QImage::Format_RGB32);
    window.fill(kUntouched);
    {
        QPainter painter(&window);
        shown.host.Present(painter, changed);
    }
    const QImage& composition = shown.host.composition();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const QRgb expected =
                changed.contains(QPoint(x, y)) ? composition.pixel(x, y) : kUntouched;
            ASSERT_EQ(window.pixel(x, y), expected) << x << "," << y;
        }
    }
}

}  // namespace
