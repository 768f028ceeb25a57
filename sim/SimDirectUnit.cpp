/*
 * Simulates a unit that runs its own USB firmware. Output reports that start with the frame bytes
 * are read or clear requests. A read advances the simulated state by one request, drifting the
 * readings when that is switched on, and answers with an input report that holds scaled
 * little-endian values at fixed offsets. A clear sets the energy count to zero. One mutex guards
 * the readings and knobs, and it is released before the reply is sent.
 */
#include "sim/SimDirectUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// USB identity of the unit's own firmware.
constexpr std::uint16_t kUsbVendorId = 0x04D8;
constexpr std::uint16_t kUsbProductId = 0x003F;

// Request frame, from the unit's request frame table: AA 7E <command> <parameter LE16> 00.
constexpr std::uint8_t kFrameStart[] = {0xAA, 0x7E};
constexpr int kFrameCommand = 2;
constexpr std::uint8_t kReadRequest = 0x80;
constexpr std::uint8_t kClearRequest = 0x82;

// Reply, from the unit's reply byte table: signed 32-bit little-endian values at fixed offsets,
// each scaled by its factor (reading = raw / factor). Bytes 0..2 and 19 carry nothing the host
// uses; the firmware echoes the frame start and the command there.
constexpr int kInputVoltageAt = 3;
constexpr int kInputCurrentAt = 7;
constexpr double kInputCurrentScale = 1024.0;
constexpr int kInputPowerAt = 11;
constexpr int kFanSpeedAt = 15;
constexpr int k5VsbAt = 20;
constexpr double k5VsbScale = 102.79;
constexpr int k12VAt = 24;
constexpr double k12VScale = 80.46;
constexpr int k5VAt = 28;
constexpr double k5VScale = 102.85;
constexpr int k3V3At = 32;
constexpr double k3V3Scale = 102.99;
constexpr int kMinus12VAt = 36;
constexpr double kMinus12VScale = 43.26;
constexpr int kTemperatureAt = 40;
constexpr int kEnergyAt = 44;
constexpr double kEnergyScale = 6000.0;  // kWh

constexpr double kSecondsPerRequest = 1.0;  // the monitor asks once a second

// Writes the value little-endian through its two's-complement bit pattern, so -1 goes out as FF FF
// FF FF.
void Put32(SimReport& report, int offset, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        report[offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
    }
}

// Rounds to nearest, with halves away from zero. A 12.0 V rail at 80.46 becomes 965.52, which
// rounds to 966.
std::int32_t Scaled(double value, double factor) {
    return static_cast<std::int32_t>(std::lround(value * factor));
}

}  // namespace

std::uint16_t SimDirectUnit::VendorId() const {
    return kUsbVendorId;
}
std::uint16_t SimDirectUnit::ProductId() const {
    return kUsbProductId;
}

void SimDirectUnit::HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                                       SimPort& port) {
    if (payload[0] != kFrameStart[0] || payload[1] != kFrameStart[1]) {
        return;  // not a frame of ours: the firmware ignores it
    }
    // The start bytes are checked before locking; the lock is released before SendInputReport so
    // the mutex is not held while the port delivers the report.
    std::unique_lock lock(mutex_);
    switch (payload[kFrameCommand]) {
        case kReadRequest: {
            ++readRequests_;
            Advance();
            const SimReport report = Encode();
            lock.unlock();
            port.SendInputReport(report);
            break;
        }
        case kClearRequest:
            // A clear sends no reply and does not count as a read request.
            readings_.energy = 0.0;
            break;
        default:
            break;
    }
}

// Energy grows by power times one second, in kWh, on every read whether or not drift is on. At 300
// W that is 300 / 3600 / 1000 ≈ 0.0000833 kWh per request, which encodes as 0.5 at the 6000 scale.
void SimDirectUnit::Advance() {
    ++step_;
    readings_.energy += readings_.inputPower * kSecondsPerRequest / 3600.0 / 1000.0;
    if (!drifting_) {
        return;
    }
    // Slow, bounded wander around the defaults: a load that breathes over about a minute.
    const double phase = step_ / 10.0;
    // Drift swings around the default Readings, not around values set through SetReadings;
    // SetReadings switches drift off anyway.
    const Readings base;
    readings_.inputPower = base.inputPower + 60.0 * std::sin(phase);
    // The voltage is rounded to whole volts, since it is encoded with factor 1, and the current is
    // then derived from the drifted power and that rounded voltage.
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
    // A raw reply replaces the whole report, frame bytes included; Advance has still run and the
    // request has still been counted.
    if (raw_) {
        std::copy(rawReply_.begin(), rawReply_.end(), report.begin());
        return report;
    }
    report[0] = kFrameStart[0];
    report[1] = kFrameStart[1];
    report[kFrameCommand] = kReadRequest;
    Put32(report, kInputVoltageAt, Scaled(readings_.inputVoltage, 1.0));
    Put32(report, kInputCurrentAt, Scaled(readings_.inputCurrent, kInputCurrentScale));
    Put32(report, kInputPowerAt, Scaled(readings_.inputPower, 1.0));
    // Fan speed and temperature are integers and are written unscaled.
    Put32(report, kFanSpeedAt, readings_.fanSpeed);
    Put32(report, k5VsbAt, Scaled(readings_.rail5Vsb, k5VsbScale));
    Put32(report, k12VAt, Scaled(readings_.rail12V, k12VScale));
    Put32(report, k5VAt, Scaled(readings_.rail5V, k5VScale));
    Put32(report, k3V3At, Scaled(readings_.rail3V3, k3V3Scale));
    Put32(report, kMinus12VAt, Scaled(readings_.railMinus12V, kMinus12VScale));
    Put32(report, kTemperatureAt, readings_.temperature);
    Put32(report, kEnergyAt, Scaled(readings_.energy, kEnergyScale));
    return report;
}

// Fixed readings switch off both drift and the raw reply.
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

// The raw reply stays in force until SetReadings; SetDrifting leaves it as it is.
void SimDirectUnit::SetRawReply(const std::array<std::uint8_t, kReplySize>& reply) {
    std::lock_guard lock(mutex_);
    rawReply_ = reply;
    raw_ = true;
}

int SimDirectUnit::ReadRequests() const {
    std::lock_guard lock(mutex_);
    return readRequests_;
}
