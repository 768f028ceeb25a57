#include "units/Device.h"

#include <QImage>
#include <QPainter>
#include <cmath>

#include "units/DirectUnitProtocol.h"

namespace {

// Gauge full scales of the direct unit.
constexpr float kFanFullScaleRpm = 1900.0f;
constexpr float kTemperatureFullScale = 65.0f;
constexpr float kOutputPowerFullScale = 1250.0f;
constexpr double kEstimatedEfficiency = 0.9;

const QColor kNoPictureFill(0xC8, 0xC8, 0xFF);
const QColor kFailedPictureFill(0xC8, 0xC8, 0xC8);

}  // namespace

Device::Device(HidTransport& transport, Pacer& pacer) : hid(transport, pacer) {}

// Drawing and Layout live with the dashboard, in render/DirectDashboard.cpp.

void Device::DrawBackground(QPainter& painter, const Rect& client, const Rect& area) {
    const QRect target(area.left, area.top, area.Width(), area.Height());
    if (backgroundImage == nullptr || backgroundImage->isNull()) {
        painter.fillRect(target, kNoPictureFill);
        return;
    }
    if (client.Width() <= 0 || client.Height() <= 0) {
        painter.fillRect(target, kFailedPictureFill);
        return;
    }
    const float sx = static_cast<float>(backgroundImage->width()) / client.Width();
    const float sy = static_cast<float>(backgroundImage->height()) / client.Height();
    const QRect source(static_cast<int>(area.left * sx), static_cast<int>(area.top * sy),
                       static_cast<int>(area.Width() * sx), static_cast<int>(area.Height() * sy));
    if (source.isEmpty() || !backgroundImage->rect().contains(source)) {
        painter.fillRect(target, kFailedPictureFill);
        return;
    }
    painter.drawImage(target, *backgroundImage, source);
}

void Device::Poll() {
    if (clearRequest.exchange(false)) {
        decoder.SendClear(hid);
    }
    const auto request = direct::Request(direct::kCmdRead);
    hid.Write(request.data(), direct::kRequestSize);  // a refused write leaves the old reply
    const CCUsbHid::Reply reply = hid.ReadReply();
    decoder.SetData(reply.data(), direct::kReplySize);

    rails[kRail5V] = static_cast<float>(decoder.Get5V(direct::kDiv5V));
    rails[kRail12V] = static_cast<float>(decoder.Get12V(direct::kDiv12V));
    rails[kRail3V3] = static_cast<float>(decoder.Get3V3(direct::kDiv3V3));
    rails[kRailMinus12V] = static_cast<float>(decoder.GetMinus12V(direct::kDivMinus12V));
    rails[kRail5Vsb] = static_cast<float>(decoder.Get5Vsb(direct::kDiv5Vsb));
    energy = static_cast<float>(decoder.GetEnergy(direct::kDivEnergy));
    inputVoltage = static_cast<float>(decoder.GetInputVoltage());
    inputCurrent = static_cast<float>(decoder.GetInputCurrent(direct::kDivInputCurrent));
    inputPower = static_cast<float>(decoder.GetInputPower());
    fanSpeed = decoder.GetFanSpeed();
    temperature = static_cast<int>(decoder.GetTemperature());

    // |inputPower| < 2^31, so the estimate always fits an int.
    const int estimate =
        static_cast<int>(std::trunc(double{inputPower.load()} * kEstimatedEfficiency));
    outputPowerEstimate = estimate;

    const float targets[3] = {
        static_cast<float>(fanSpeed.load()) * kGaugeSweep / kFanFullScaleRpm,
        static_cast<float>(temperature.load()) * kGaugeSweep / kTemperatureFullScale,
        static_cast<float>(estimate) * kGaugeSweep / kOutputPowerFullScale,
    };
    for (int i = 0; i < 3; ++i) {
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
    if (image == nullptr || image->isNull()) {
        return false;
    }
    backgroundImage = image;
    return true;
}

void Device::Setup(QImage* context, double scale, float width, float height) {
    SetDrawContext(context);
    SetDpiScale(scale);
    SetClientSize(width, height);
    Layout();
}
