/*
 * Holds the bridged unit's model. Poll runs one BridgedUnitPoll pass with the pending fan request
 * and duty, then copies each reading the pass returned into the shared atomics and guarded texts;
 * fields whose reading is absent keep their old value. The UI intents set the fan mode, knob and
 * page: the knob drives fanDuty and the mode drives fanRequest, which the next Poll sends.
 */
#include "units/DeviceHID.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/DesignSpace.h"
#include "units/FanDutyRule.h"

namespace {

constexpr const char* kUnknownText = "......";

// Toward zero, saturating: a reading far outside an int still gives a defined number.
int TruncateToInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr float kIntLimit = 2147483648.0f;  // 2^31
    if (value >= kIntLimit) {
        return std::numeric_limits<int>::max();
    }
    if (value <= -kIntLimit) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(std::trunc(value));
}

// A reading the pass did not return leaves the field at its previous value.
void Store(std::atomic<float>& field, const BridgedSample::Reading& reading) {
    if (reading) {
        field = *reading;
    }
}

void Store(GuardedText& field, const std::optional<std::string>& text) {
    if (text) {
        field.Set(QString::fromStdString(*text));
    }
}

}  // namespace

DeviceHID::DeviceHID(HidTransport& transport, Pacer& pacer)
    : Device(transport, pacer), layoutWidth_(design::kWidthD) {}

// Drawing forwards to the dashboard of render/ (Device's slots); Layout is in BridgedLayout.cpp.

QString DeviceHID::ModelNameFor(float rating) {
    return QString::fromStdString(BridgedUnitPoll::ModelNameFor(rating));
}

QString DeviceHID::SerialTextFrom(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(BridgedUnitPoll::SerialTextFrom(bytes));
}

QString DeviceHID::FirmwareVersionTextFrom(const ReadBuffer& reply) {
    return QString::fromStdString(BridgedUnitPoll::FirmwareVersionTextFrom(reply));
}

void DeviceHID::ChooseFanMode(FanMode mode) {
    fanMode_ = mode;
    // Custom queues the current fanDuty; automatic queues the automatic command.
    fanRequest = mode == kFanModeAutomatic ? kFanSendAutomatic : kFanSendCustomDuty;
}

void DeviceHID::DragKnob(int x) {
    // A pointer past the track's right edge puts the knob on that edge; the duty follows only once
    // the settings page has been shown.
    knobX_ = std::clamp(x, trackRect.left, trackRect.right);
    FollowKnob();
}

int DeviceHID::ToggleStartWithSystem() {
    startWithSystem_ =
        startWithSystem_ == kStartWithSystemOff ? kStartWithSystemOn : kStartWithSystemOff;
    return startWithSystem_;
}

void DeviceHID::ShowPage(int page) {
    Device::ShowPage(page);
    // Entering the settings page turns following on and syncs fanDuty to the knob at once, before
    // any drag.
    if (page == kSettingsPage) {
        dutyFollowsKnob_ = true;
        FollowKnob();
    }
}

void DeviceHID::FollowKnob() {
    // The duty follows the knob in automatic mode too, so a later switch to custom sends what the
    // slider shows.
    if (dutyFollowsKnob_) {
        fanDuty = FanDutyFromKnob(knobX_, trackLeft, trackLength);
    }
}

void DeviceHID::ResendFanChoice() {
    fanRequest = fanMode_ == kFanModeAutomatic ? kFanSendAutomatic : kFanSendCustomDuty;
}

std::vector<std::uint8_t> DeviceHID::ReportedModel() const {
    // Returns a copy made under the lock, so the caller never sees the vector while the poll
    // worker replaces it.
    std::lock_guard lock(reportedModelMutex_);
    return reportedModel_;
}

void DeviceHID::Poll() {
    const BridgedSample s = poll_.Run(fanRequest, fanDuty);
    if (s.reportedModel) {
        std::lock_guard lock(reportedModelMutex_);
        reportedModel_ = *s.reportedModel;
    }
    if (s.fanSpeed) {
        fanSpeed = TruncateToInt(*s.fanSpeed);
        // These names resolve to DeviceHID's own enum and constants, so the fan scale is 2000 RPM
        // and 1000 RPM gives half the sweep.
        gaugeTarget[kFanGauge] =
            static_cast<float>(fanSpeed.load()) * kGaugeSweep / kFanFullScaleRpm;
    }
    Store(lvSideTemperature, s.lvSideTemperature);
    Store(hvSideTemperature, s.hvSideTemperature);
    if (s.temperature) {
        temperature = TruncateToInt(*s.temperature);
        // With the 135 degree full scale, 67.5 degrees gives half the sweep.
        gaugeTarget[kTemperatureGauge] =
            static_cast<float>(temperature.load()) * kGaugeSweep / kTemperatureFullScale;
    }
    Store(ratedInputCurrent, s.ratedInputCurrent);
    Store(ratedOutputPower, s.ratedOutputPower);
    Store(ratedOutputCurrent, s.ratedOutputCurrent);
    Store(serialText, s.serialText);
    Store(firmwareVersionText, s.firmwareVersionText);

    // The bulk block, power gauge and model name change only when the bulk page answered; the
    // input frequency below is stored either way.
    if (s.bulkPageAnswered) {
        Store(acInputVoltage, s.acInputVoltage);
        Store(acInputCurrent, s.acInputCurrent);
        for (int rail = 0; rail < bridged::kRailCount; ++rail) {
            Store(railVoltage[rail], s.railVoltage[rail]);
            Store(railCurrent[rail], s.railCurrent[rail]);
            Store(railPower[rail], s.railPower[rail]);
        }
        Store(outputPower, s.outputPower);
        Store(acInputPower, s.acInputPower);
        Store(efficiency, s.efficiency);
        const int shown = TruncateToInt(outputPower.load());
        outputPowerShown = shown;
        // A rating of 0 gives +inf or NaN here, never a trap; the dashboard clamps.
        gaugeTarget[kPowerGauge] =
            static_cast<float>(shown) * kGaugeSweep / ratedOutputPower.load();
        modelName.Set(ModelNameFor(ratedOutputPower.load()));
    }
    Store(acFrequency, s.acFrequency);
}

void DeviceHID::ResetReadings() {
    fanSpeed = 0;
    temperature = 0;
    acInputVoltage = 0.0f;
    acInputCurrent = 0.0f;
    acInputPower = 0.0f;
    for (int rail = 0; rail < bridged::kRailCount; ++rail) {
        railVoltage[rail] = 0.0f;
        railCurrent[rail] = 0.0f;
        railPower[rail] = 0.0f;
    }
    outputPower = 0.0f;
    efficiency = 0.0f;
    for (auto& target : gaugeTarget) {
        target = 0.0f;
    }
    // outputPower was just zeroed, so the power gauge goes to 0; ratings and the reported model
    // are left as they were.
    const int shown = TruncateToInt(outputPower.load());
    outputPowerShown = shown;
    gaugeTarget[kPowerGauge] = static_cast<float>(shown) * kGaugeSweep / kOutputPowerFullScale;
    acFrequency = 0.0f;
    modelName.Set(QString::fromLatin1(kUnknownText));
    firmwareVersionText.Set(QString::fromLatin1(kUnknownText));
    serialText.Set(QString::fromLatin1(kUnknownText));
    hvSideTemperature = 0.0f;
    lvSideTemperature = 0.0f;
}
