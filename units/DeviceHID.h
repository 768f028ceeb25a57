// The model of a bridged unit: a power supply whose PMBus port is reached through the USB-I2C
// bridge chip at the other end of the inherited channel. Poll reads the whole unit once (identity,
// ratings, temperatures, fan, bulk telemetry, input frequency), checks every reply's packet error
// code, and then carries out the user's pending fan choice.
//
// Readings are atomics and texts are guarded: the poll worker writes them while the paint reads.
#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "units/BridgedUnitPoll.h"
#include "units/BridgedUnitProtocol.h"
#include "units/Device.h"
#include "units/GuardedText.h"
#include "units/UiState.h"

class DeviceHID : public Device {
  public:
    // Which centre gauge shows what on this kind.
    enum Gauge { kFanGauge = 0, kPowerGauge = 1, kTemperatureGauge = 2, kGaugeCount = 3 };
    // fanRequest and fanMode values.
    using enum FanRequest;
    using enum FanMode;

    static constexpr float kFanFullScaleRpm = 2000.0f;
    static constexpr float kTemperatureFullScale = 135.0f;
    static constexpr float kOutputPowerFullScale = 1250.0f;  // the scale before any rating is known
    static constexpr int kInitialOutputPowerShown = 1250;

    using ReadBuffer = BridgedUnitPoll::ReadBuffer;

    DeviceHID(HidTransport& transport, Pacer& pacer);

    // In slot order; the drawing slots are Device's, which forward to this kind's dashboard.
    void Layout() override;
    void Poll() override;
    void ResetReadings() override;

    // Intents (UI thread). The fan choices reach the unit with the next poll.
    void ChooseFanMode(FanMode mode);
    // The knob goes where the pointer is, kept on the track; the custom duty follows it.
    void DragKnob(int x);
    // Letting go of the knob sends the custom duty it stands for.
    void ReleaseKnob() { fanRequest = kFanSendCustomDuty; }
    // The unit gets the user's fan choice again.
    void ResendFanChoice();
    void SetStartWithSystem(int state) { startWithSystem_ = state; }
    int ToggleStartWithSystem();  // the new state
    void HoverUpdateButton(bool over) { updateButtonState_ = over ? kHoverOn : kHoverOff; }
    // Showing the settings page makes the custom duty follow the knob from then on.
    void ShowPage(int page) override;

    int fanMode() const { return fanMode_; }
    int startWithSystem() const { return startWithSystem_; }
    int knobX() const { return knobX_; }
    int updateButtonState() const { return updateButtonState_; }
    const QImage* connectedImage() const { return pictures().connected; }
    const QImage* disconnectedImage() const { return pictures().disconnected; }
    const QImage* panelFrameImage() const { return pictures().panelFrame; }
    const QImage* updateButtonImage() const { return pictures().updateButton; }
    const QImage* updateButtonHoverImage() const { return pictures().updateButtonHover; }
    const QImage* toggleOffImage() const { return pictures().toggleOff; }
    const QImage* toggleOnImage() const { return pictures().toggleOn; }

    // The model name for a rated output power (exact comparison; unknown ratings read "ZR4PA").
    static QString ModelNameFor(float ratedOutputPower);
    // Serial text: letters, digits, space, '_' and '-' are kept, every other byte is dropped.
    static QString SerialTextFrom(std::span<const std::uint8_t> bytes);
    // Firmware version text from an MFR_REVISION reply, e.g. "QX-1.02-1.003".
    static QString FirmwareVersionTextFrom(const ReadBuffer& reply);

    // --- Poll worker writes, paint reads: the readings ---
    std::atomic<float> acInputVoltage{0.0f};
    std::atomic<float> acInputCurrent{0.0f};
    std::atomic<float> acInputPower{0.0f};
    std::atomic<float> ratedOutputPower{0.0f};
    std::atomic<float> ratedInputCurrent{0.0f};
    std::atomic<float> ratedOutputCurrent{0.0f};
    std::atomic<float> acFrequency{0.0f};
    GuardedText serialText;
    GuardedText firmwareVersionText;
    GuardedText modelName;
    std::array<std::atomic<float>, bridged::kRailCount> railVoltage{};  // +12V, +5V, +3.3V, +5Vsb
    std::array<std::atomic<float>, bridged::kRailCount> railCurrent{};
    std::array<std::atomic<float>, bridged::kRailCount> railPower{};
    std::atomic<float> outputPower{0.0f};
    std::atomic<float> efficiency{0.0f};
    std::atomic<float> hvSideTemperature{0.0f};
    std::atomic<float> lvSideTemperature{0.0f};
    std::atomic<int> outputPowerShown{kInitialOutputPowerShown};

    // --- UI thread writes (through the intents), poll worker takes: the fan mailbox ---
    std::atomic<int> fanDuty{20};                    // custom duty, percent, 20..100
    std::atomic<int> fanRequest{kFanSendAutomatic};  // what the next poll sends

    // The name bytes of the last MFR_MODEL reply whose PEC was good, as the unit sent them; the
    // firmware upgrade checks its image against them. Empty until such a reply arrives.
    std::vector<std::uint8_t> ReportedModel() const;

    // --- UI thread: layout of the home page and status indicator (client pixels unless noted) ---
    static constexpr int kHomeColumns = 5;
    static constexpr int kHomeRows = 4;
    struct AnchorColumn {
        int x;
        std::array<int, kHomeRows> y;
    };
    Rect statusIconRect;
    Rect middlePanelRect;
    Rect rightPanelRect;
    // Design space, never changed: the readouts are scaled at draw time.
    std::array<AnchorColumn, kHomeColumns> homeAnchors{{{318, {572, 602, 632, 662}},
                                                        {433, {572, 602, 632, 662}},
                                                        {562, {572, 602, 632, 662}},
                                                        {849, {572, 602, 632, 662}},
                                                        {1116, {572, 600, 630, 661}}}};

    // --- UI thread: layout of the settings page (client pixels once laid out) ---
    static constexpr int kSettingsTexts = 10;
    struct Point {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };
    double trackLength = 855.0;
    Rect trackRect;     // the knob's travel: left edge smallest knob x, right edge largest
    Rect trackHitRect;  // where a press may grab the slider
    int trackLeft = 200;
    int trackY = 286;
    int fanSpeedTextX = 325;
    int dutyTextX = 465;
    int fanTextY = 222;
    int trackThickness = 30;
    Rect autoChoiceRect;
    Rect customChoiceRect;
    int autoDotX = 187;
    int autoDotY = 188;
    int customDotY = 186;
    Rect startToggleRect;
    Rect updateButtonRect;
    std::array<Point, kSettingsTexts> settingsAnchors{};  // left ends of the identity texts

  private:
    void FollowKnob();

    // Poll worker only.
    BridgedUnitPoll poll_{hid};
    // Poll worker writes, the firmware upgrade reads.
    mutable std::mutex reportedModelMutex_;
    std::vector<std::uint8_t> reportedModel_;
    // UI thread.
    int fanMode_ = kFanModeAutomatic;  // the user's choice
    int startWithSystem_ = kStartWithSystemOn;
    int knobX_ = 400;                    // rescaled by every Layout with the width change
    int updateButtonState_ = kHoverOff;  // pointer over the update button or not
    bool dutyFollowsKnob_ = false;       // since the settings page was first shown
    double layoutWidth_;                 // the width the knob position was last scaled for
};
