#include "sim/SimDirectUnit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSecondsPerRequest = 1.0;  // the monitor asks once a second

void Put32(SimReport& report, int offset, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        report[offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
    }
}

std::int32_t Scaled(double value, double factor) {
    return static_cast<std::int32_t>(std::lround(value * factor));
}

}  // namespace

void SimDirectUnit::HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                                       SimPort& port) {
    if (payload[0] != direct::kFrameStart0 || payload[1] != direct::kFrameStart1) {
        return;  // not a frame of ours: the firmware ignores it
    }
    std::unique_lock lock(mutex_);
    switch (payload[direct::kRequestCommandOffset]) {
        case direct::kCmdRead: {
            ++readRequests_;
            Advance();
            const SimReport report = Encode();
            lock.unlock();
            port.SendInputReport(report);
            break;
        }
        case direct::kCmdClear:
            readings_.energy = 0.0;
            break;
        default:
            break;
    }
}

void SimDirectUnit::Advance() {
    ++step_;
    readings_.energy += readings_.inputPower * kSecondsPerRequest / 3600.0 / 1000.0;
    if (!drifting_) {
        return;
    }
    // Slow, bounded wander around the defaults: a load that breathes over about a minute.
    const double phase = step_ / 10.0;
    const Readings base;
    readings_.inputPower = base.inputPower + 60.0 * std::sin(phase);
    readings_.inputVoltage = std::round(base.inputVoltage + 2.0 * std::sin(phase / 3.0));
    readings_.inputCurrent = readings_.inputPower / readings_.inputVoltage / 0.95;
    readings_.fanSpeed = base.fanSpeed + static_cast<int>(120.0 * std::sin(phase));
    readings_.temperature =
        base.temperature + static_cast<int>(std::lround(3.0 * std::sin(phase / 2.0)));
    readings_.rail12V = base.rail12V - 0.03 * std::sin(phase);
    readings_.rail5V = base.rail5V - 0.01 * std::sin(phase);
    readings_.rail3V3 = base.rail3V3 - 0.01 * std::sin(phase);
}

SimReport SimDirectUnit::Encode() const {
    SimReport report{};
    if (raw_) {
        std::copy(rawReply_.begin(), rawReply_.end(), report.begin());
        return report;
    }
    report[0] = direct::kFrameStart0;
    report[1] = direct::kFrameStart1;
    report[2] = direct::kCmdRead;
    Put32(report, direct::kOffInputVoltage, Scaled(readings_.inputVoltage, 1.0));
    Put32(report, direct::kOffInputCurrent,
          Scaled(readings_.inputCurrent, direct::kDivInputCurrent));
    Put32(report, direct::kOffInputPower, Scaled(readings_.inputPower, 1.0));
    Put32(report, direct::kOffFanSpeed, readings_.fanSpeed);
    Put32(report, direct::kOff5Vsb, Scaled(readings_.rail5Vsb, direct::kDiv5Vsb));
    Put32(report, direct::kOff12V, Scaled(readings_.rail12V, direct::kDiv12V));
    Put32(report, direct::kOff5V, Scaled(readings_.rail5V, direct::kDiv5V));
    Put32(report, direct::kOff3V3, Scaled(readings_.rail3V3, direct::kDiv3V3));
    Put32(report, direct::kOffMinus12V, Scaled(readings_.railMinus12V, direct::kDivMinus12V));
    Put32(report, direct::kOffTemperature, readings_.temperature);
    Put32(report, direct::kOffEnergy, Scaled(readings_.energy, direct::kDivEnergy));
    return report;
}

void SimDirectUnit::SetReadings(const Readings& readings) {
    std::lock_guard lock(mutex_);
    readings_ = readings;
    drifting_ = false;
    raw_ = false;
}

void SimDirectUnit::SetDrifting(bool drifting) {
    std::lock_guard lock(mutex_);
    drifting_ = drifting;
}

SimDirectUnit::Readings SimDirectUnit::Current() const {
    std::lock_guard lock(mutex_);
    return readings_;
}

void SimDirectUnit::SetRawReply(const std::array<std::uint8_t, direct::kReplySize>& reply) {
    std::lock_guard lock(mutex_);
    rawReply_ = reply;
    raw_ = true;
}

int SimDirectUnit::ReadRequests() const {
    std::lock_guard lock(mutex_);
    return readRequests_;
}
