/*
 * Holds the direct unit's model. Poll turns one decoded reply into the atomic readings and three
 * centre gauge targets, and ResetReadings zeroes them. The drawing slots pass each frame to the
 * dashboard view when one is set. Setup stores the draw buffer, scale and client size, then lays
 * out the hit regions from that size.
 */
#include "units/Device.h"

#include <algorithm>
#include <cmath>

namespace {

// Gauge full scales of the direct unit.
constexpr float kFanFullScaleRpm = 1900.0f;
// At 65 degrees the temperature gauge reaches the full sweep; hotter readings are held there by
// the clamp in Poll.
constexpr float kTemperatureFullScale = 65.0f;
constexpr float kOutputPowerFullScale = 1250.0f;
// This unit reports no output power, so Poll estimates it as input power times this factor: 500 W
// in shows as 450 W out.
constexpr double kEstimatedEfficiency = 0.9;

}  // namespace

Device::Device(HidTransport& transport, Pacer& pacer) : hid(transport, pacer) {}

// The drawing slots forward to the dashboard of render/; Layout is in DirectLayout.cpp.
void Device::DrawGauges(const render::Canvas& canvas) {
    if (view_) {
        view_->DrawGauges(canvas);
    }
}

void Device::DrawConnected(const render::Canvas& canvas) {
    if (view_) {
        view_->DrawConnected(canvas);
    }
}

void Device::DrawDisconnected(const render::Canvas& canvas) {
    if (view_) {
        view_->DrawDisconnected(canvas);
    }
}

void Device::DrawDashboard(const render::Canvas& canvas, int pointerX, int pointerY) {
    if (view_) {
        view_->DrawDashboard(canvas, pointerX, pointerY);
    }
}

void Device::DrawBackground(QPainter& painter, const Rect& client, const Rect& area) {
    if (view_) {
        view_->DrawBackground(painter, client, area);
    }
}

float Device::DisplayAngle(int gauge) const {
    return view_ ? view_->DisplayAngle(gauge) : 0.0f;
}

void Device::Poll() {
    // exchange(false) takes a pending clear and resets the flag in one step, so a request the UI
    // thread sets during this poll waits for the next one instead of being lost.
    const DirectReadings r = PollDirectUnit(hid, decoder, clearRequest_.exchange(false));
    for (int rail = 0; rail < kRailCount; ++rail) {
        rails[rail] = r.rails[rail];
    }
    energy = r.energy;
    inputVoltage = r.inputVoltage;
    inputCurrent = r.inputCurrent;
    inputPower = r.inputPower;
    fanSpeed = r.fanSpeed;
    temperature = r.temperature;

    // |inputPower| < 2^31, so the estimate always fits an int.
    const int estimate = static_cast<int>(std::trunc(double{r.inputPower} * kEstimatedEfficiency));
    outputPowerEstimate = estimate;

    std::array<float, kGaugeCount> targets{};
    // Example: 950 RPM gives 950 * sweep / 1900, half the sweep; the 450 W estimate gives 0.36 of
    // the sweep on the power gauge.
    targets[kFanGauge] = static_cast<float>(r.fanSpeed) * kGaugeSweep / kFanFullScaleRpm;
    targets[kTemperatureGauge] =
        static_cast<float>(r.temperature) * kGaugeSweep / kTemperatureFullScale;
    targets[kPowerGauge] = static_cast<float>(estimate) * kGaugeSweep / kOutputPowerFullScale;
    for (int i = 0; i < kGaugeCount; ++i) {
        gaugeTarget[i] = std::min(targets[i], kGaugeSweep);  // no lower bound: the dashboard clamps
    }
}
void Device::ResetReadings() {
    energy = 0.0f;
    inputVoltage = 0.0f;
    inputCurrent = 0.0f;
    inputPower = 0.0f;
    for (auto& rail : rails) {
        rail = 0.0f;
    }
    fanSpeed = 0;
    temperature = 0;
    outputPowerEstimate = 0;
    for (auto& target : gaugeTarget) {
        target = 0.0f;
    }
}

bool Device::SetDrawContext(QImage* context) {
    drawContext = context;
    return true;
}

bool Device::SetDpiScale(double scale) {
    dpiScale = scale;
    return true;
}

bool Device::SetClientSize(float width, float height) {
    clientWidth = width;
    clientHeight = height;
    return true;
}

bool Device::SetBackgroundImage(const QImage* image) {
    if (image == nullptr) {
        return false;
    }
    pictures_.background = image;
    return true;
}

// Layout reads clientWidth and clientHeight, so it must run after SetClientSize; the setters'
// results are not checked.
void Device::Setup(QImage* context, double scale, float width, float height) {
    SetDrawContext(context);
    SetDpiScale(scale);
    SetClientSize(width, height);
    Layout();
}
