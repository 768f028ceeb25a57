/*
 * Simulates a power supply as a target on the simulated I2C bus. A write transfer selects a
 * command, and the fan and manufacturer commands may also carry data. A following read returns
 * that command's reply with a packet error code appended. Write stores the last acknowledged
 * command in pointer_, and Read answers it from ReplyFor or from a test's raw reply, so repeated
 * reads keep answering the same command. Both transfers go to bootArea_ first, then take mutex_,
 * which every test setter also takes. Readings drift one step per bulk manufacturer request.
 */
#include "sim/SimPowerSupply.h"

#include <algorithm>
#include <cmath>

namespace {

// Address bytes as the packet error code covers them: write form, then read form.
constexpr std::uint8_t kWriteAddressByte = SimPowerSupply::kAddress7 << 1;
constexpr std::uint8_t kReadAddressByte = kWriteAddressByte | 0x01;

// Command codes, from the PMBus command table (standard commands) and the unit's own
// manufacturer command 0xFE.
constexpr std::uint8_t kCmdFanCommand1 = 0x3B;
constexpr std::uint8_t kCmdReadTemperature1 = 0x8D;
constexpr std::uint8_t kCmdReadTemperature2 = 0x8E;
constexpr std::uint8_t kCmdReadTemperature3 = 0x8F;
constexpr std::uint8_t kCmdReadFanSpeed1 = 0x90;
constexpr std::uint8_t kCmdMfrId = 0x99;
constexpr std::uint8_t kCmdMfrModel = 0x9A;
constexpr std::uint8_t kCmdMfrRevision = 0x9B;
constexpr std::uint8_t kCmdMfrSerial = 0x9E;
constexpr std::uint8_t kCmdMfrIinMax = 0xA2;
constexpr std::uint8_t kCmdMfrIoutMax = 0xA6;
constexpr std::uint8_t kCmdMfrPoutMax = 0xA7;
constexpr std::uint8_t kCmdManufacturer = 0xFE;

// Block replies (SMBus block read): byte count, then the bytes.
constexpr int kBlockCount = 0;
constexpr int kBlockData = 1;

// The two requests the unit takes with command 0xFE (a byte count, then what is asked for), from
// the unit's table of manufacturer requests: the bulk telemetry page and the status page.
constexpr std::uint8_t kBulkRequest[] = {0x04, 0x88, 0x89, 0x8B, 0x8C};
// Compared byte for byte with the data after command 0xFE, count byte included. Any other request
// is not acknowledged and clears the selected page.
constexpr std::uint8_t kStatusRequest[] = {0x09, 0x01, 0x80, 0x00, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00};

// Bulk page, from the unit's bulk reply table: count, AC voltage and current, then per rail its
// voltage (LINEAR16) and current (LINEAR11), then input power and efficiency; the PEC follows.
constexpr std::uint8_t kBulkCount = 24;  // bytes after the count, before the PEC

// Status page, from the unit's status reply table: six bytes, the PEC follows. Offset 4 is the
// input frequency (1 for 60 Hz).
constexpr int kStatusPageLength = 6;
constexpr int kStatusFrequency = 4;
constexpr std::uint8_t kFrequency60Hz = 1;
constexpr std::uint8_t kStatusCount = 5;
constexpr std::uint8_t kStatusWord0 = 0x01;
constexpr std::uint8_t kStatusWord1 = 0x80;

// FAN_COMMAND_1: duty in percent as a plain 16-bit word, low byte first; 0 = automatic.
constexpr std::size_t kFanWordLength = 2;
constexpr int kFanAutomatic = 0;

// Read fills the host buffer with this first, so bytes past the reply, or the whole buffer when
// nothing is selected, read as an idle bus.
constexpr std::uint8_t kIdleBusByte = 0xFF;
constexpr std::uint8_t kPecPolynomial = 0x07;  // x^8 + x^2 + x + 1
constexpr int kLinear11MaxMantissa = 1023;     // the unit keeps the mantissa's top bit clear
constexpr int kLinear16Exponent = -9;          // as its VOUT_MODE (0x17) says
constexpr double kPowerFactor = 0.98;
constexpr double kFanSpeedAtZeroDuty = 400.0;  // RPM; each percent of duty adds kRpmPerPercent
constexpr double kRpmPerPercent = 16.0;
// The unit's own packet error code: bitwise, most significant bit first.
std::uint8_t PecStep(std::uint8_t crc, std::uint8_t byte) {
    // One CRC-8 step with polynomial 0x07: the byte is XORed into the register, then eight shifts,
    // each XORing in the polynomial when the bit shifted out was set; Read starts the register at
    // 0.
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ kPecPolynomial : crc << 1);
    }
    return crc;
}

// Smallest exponent whose mantissa fits: the finest resolution the format allows for the value.
void PutLinear11(std::vector<std::uint8_t>& out, double value) {
    // Negative values go out as 0, so the mantissa is never negative.
    value = std::max(value, 0.0);
    // Starts at the finest exponent and coarsens by one until the rounded mantissa fits in 1023.
    // Example: 230.0 stops at exponent -2 with 920 (230 × 4); exponent -3 would need 1840.
    int exponent = -16;
    long mantissa = std::lround(std::ldexp(value, -exponent));
    while (mantissa > kLinear11MaxMantissa && exponent < 15) {
        ++exponent;
        mantissa = std::lround(std::ldexp(value, -exponent));
    }
    // A value too big even at exponent 15 saturates at 1023 × 2^15.
    mantissa = std::min<long>(mantissa, kLinear11MaxMantissa);
    // The exponent's five-bit two's-complement form fills the top bits: 230.0 gives 0xF000 | 920 =
    // 0xF398, sent as 0x98 then 0xF3. Zero stays at exponent -16 with mantissa 0.
    const auto bits = static_cast<std::uint16_t>(((exponent & 0x1F) << 11) | mantissa);
    out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
}

// Fixed exponent -9, so the word is volts × 512 rounded: 12.05 V gives 6169.6, sent as 6170 (0x1A,
// 0x18). Negatives become 0, and anything above about 127.998 V saturates at 0xFFFF.
void PutLinear16(std::vector<std::uint8_t>& out, double volts) {
    const long mantissa =
        std::clamp<long>(std::lround(std::ldexp(volts, -kLinear16Exponent)), 0, 0xFFFF);
    out.push_back(static_cast<std::uint8_t>(mantissa & 0xFF));
    out.push_back(static_cast<std::uint8_t>(mantissa >> 8));
}

}  // namespace

SimPowerSupply::SimPowerSupply() = default;

bool SimPowerSupply::Write(std::span<const std::uint8_t> bytes) {
    // Off the bus, neither the boot area nor any command acknowledges.
    if (!OnBus()) {
        return false;
    }
    // The boot area decides first; when it returns a value, the transfer was its own and that
    // value is the acknowledge.
    if (const auto taken = bootArea_.Write(bytes)) {
        return *taken;
    }
    std::lock_guard lock(mutex_);
    // onBus_ is checked again under the lock because SetOnBus may change it after OnBus released
    // it. An empty write has no command byte and is refused.
    if (!onBus_ || bytes.empty()) {
        return false;
    }
    const std::uint8_t command = bytes[0];
    // A refused command leaves pointer_ unchanged, so a following read still answers the
    // previously selected command.
    if (refused_.contains(command)) {
        return false;
    }
    const auto data = bytes.subspan(1);
    bool acknowledged = false;
    switch (command) {
        case kCmdFanCommand1:
            // Two data bytes set the duty, low byte first. With IgnoreFanCommand the write is
            // still acknowledged but the stored value stays. A bare command byte is acknowledged
            // to select it for reading, and any other length is refused.
            if (data.size() == kFanWordLength) {
                if (!ignoreFanCommand_) {
                    fanCommand_ = data[0] | (data[1] << 8);
                }
                acknowledged = true;
            } else {
                acknowledged = data.empty();
            }
            break;
        case kCmdManufacturer:
            // A bare 0xFE only selects whatever page is current for reading; with data, the
            // request picks the page.
            acknowledged = data.empty() || HandleManufacturerRequest(data);
            break;
        default:
            // Read-only commands take the command byte alone.
            acknowledged =
                data.empty() && (rawReplies_.contains(command) || !ReplyFor(command).empty());
            break;
    }
    // Only acknowledged writes move pointer_.
    if (acknowledged) {
        pointer_ = command;
    }
    return acknowledged;
}

bool SimPowerSupply::Read(std::span<std::uint8_t> bytes) {
    if (!OnBus()) {
        return false;
    }
    if (const auto taken = bootArea_.Read(bytes)) {
        return *taken;
    }
    std::lock_guard lock(mutex_);
    if (!onBus_) {
        return false;
    }
    std::fill(bytes.begin(), bytes.end(), kIdleBusByte);
    if (!pointer_) {
        return true;  // nothing selected: the unit lets the bus float
    }
    const std::uint8_t command = *pointer_;
    // A raw reply replaces the computed one entirely but still gets a computed PEC.
    std::vector<std::uint8_t> reply =
        rawReplies_.contains(command) ? rawReplies_.at(command) : ReplyFor(command);
    // A selected command with no reply, such as 0xFE with no page, reads as all 0xFF with no PEC.
    if (reply.empty()) {
        return true;
    }
    // The PEC covers the write address, the command and the read address, then the reply. Example:
    // the six-byte status page goes out as seven bytes with its PEC.
    std::uint8_t pec = 0;
    for (const std::uint8_t byte : {kWriteAddressByte, command, kReadAddressByte}) {
        pec = PecStep(pec, byte);
    }
    for (const std::uint8_t byte : reply) {
        pec = PecStep(pec, byte);
    }
    if (corruptPec_.contains(command)) {
        // Flipping the lowest bit makes the code mismatch while the data stays intact.
        pec ^= 0x01;
    }
    reply.push_back(pec);
    // A shorter host buffer gets a truncated reply, possibly without the PEC; a longer one keeps
    // 0xFF after the PEC.
    std::copy_n(reply.begin(), std::min(reply.size(), bytes.size()), bytes.begin());
    return true;
}

bool SimPowerSupply::HandleManufacturerRequest(std::span<const std::uint8_t> request) {
    // A bulk request also takes one drift step and counts toward BulkRequests, even while the
    // readings are pinned.
    if (std::ranges::equal(request, kBulkRequest)) {
        page_ = Page::kBulk;
        ++bulkRequests_;
        Advance();
        return true;
    }
    if (std::ranges::equal(request, kStatusRequest)) {
        page_ = Page::kStatus;
        return true;
    }
    // An unknown request clears the page, so a later bare 0xFE selects nothing readable.
    page_ = Page::kNone;
    return false;
}

// Runs under mutex_ from both Write, to decide the acknowledge, and Read, so pages show the
// readings as they are at read time.
std::vector<std::uint8_t> SimPowerSupply::ReplyFor(std::uint8_t command) const {
    switch (command) {
        case kCmdMfrId:
            return BlockReply(id_);
        case kCmdMfrModel:
            return BlockReply(model_);
        case kCmdMfrSerial:
            return BlockReply(serial_);
        case kCmdMfrRevision: {
            // The revision is six raw bytes sent as a block with count 6, not as text.
            std::vector<std::uint8_t> reply(revision_.size() + 1);
            reply[kBlockCount] = static_cast<std::uint8_t>(revision_.size());
            std::copy(revision_.begin(), revision_.end(), reply.begin() + kBlockData);
            return reply;
        }
        case kCmdReadFanSpeed1:
            return WordReply(FanSpeedLocked());
        case kCmdReadTemperature1:
            return WordReply(readings_.temperature);
        case kCmdReadTemperature2:
            return WordReply(readings_.lvSideTemperature);
        case kCmdReadTemperature3:
            return WordReply(readings_.hvSideTemperature);
        case kCmdMfrIinMax:
            return WordReply(rating_.inputCurrent);
        case kCmdMfrIoutMax:
            return WordReply(rating_.outputCurrent);
        case kCmdMfrPoutMax:
            return WordReply(rating_.outputPower);
        case kCmdFanCommand1:
            // FAN_COMMAND_1 reads back the stored duty word as it was written, not in LINEAR11.
            return {static_cast<std::uint8_t>(fanCommand_ & 0xFF),
                    static_cast<std::uint8_t>((fanCommand_ >> 8) & 0xFF)};
        case kCmdManufacturer:
            if (page_ == Page::kBulk) {
                return BulkReply();
            }
            if (page_ == Page::kStatus) {
                return StatusReply();
            }
            return {};
        default:
            return {};
    }
}

// A word reply is one LINEAR11 value: two bytes and no count byte.
std::vector<std::uint8_t> SimPowerSupply::WordReply(double value) const {
    std::vector<std::uint8_t> reply;
    PutLinear11(reply, value);
    return reply;
}

std::vector<std::uint8_t> SimPowerSupply::BlockReply(const std::string& text) {
    std::vector<std::uint8_t> reply(text.size() + 1);
    reply[kBlockCount] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), reply.begin() + kBlockData);
    return reply;
}

std::vector<std::uint8_t> SimPowerSupply::BulkReply() const {
    double outputPower = 0.0;
    for (int rail = 0; rail < kRails; ++rail) {
        outputPower += readings_.railVoltage[rail] * readings_.railCurrent[rail];
    }
    // Efficiency is in percent and taken as at least 1 here, so zero does not divide. Example: 500
    // W out at 90 gives about 555.6 W in.
    const double inputPower = outputPower * 100.0 / std::max(readings_.efficiency, 1.0);

    // The count byte comes first, then two bytes per value: currents and powers in LINEAR11, rail
    // voltages in LINEAR16.
    std::vector<std::uint8_t> reply{kBulkCount};
    PutLinear11(reply, readings_.acInputVoltage);
    PutLinear11(reply, readings_.acInputCurrent);
    for (int rail = 0; rail < kRails; ++rail) {
        PutLinear16(reply, readings_.railVoltage[rail]);
        PutLinear11(reply, readings_.railCurrent[rail]);
    }
    PutLinear11(reply, inputPower);
    PutLinear11(reply, readings_.efficiency);
    return reply;
}

std::vector<std::uint8_t> SimPowerSupply::StatusReply() const {
    // Bytes 3 and 5 stay zero; byte 4 is 1 only when sixtyHertz is set.
    std::vector<std::uint8_t> reply(kStatusPageLength, 0x00);
    reply[0] = kStatusCount;
    reply[1] = kStatusWord0;
    reply[2] = kStatusWord1;
    reply[kStatusFrequency] = readings_.sixtyHertz ? kFrequency60Hz : 0x00;
    return reply;
}

// Expects mutex_ held: FanSpeed takes it itself, and ReplyFor runs under Write's or Read's lock.
double SimPowerSupply::FanSpeedLocked() const {
    // Duty 0 reports the drifting reading. Otherwise speed follows duty linearly: 50 gives 400 +
    // 16 × 50 = 1200 RPM, and anything above 100 counts as 100, giving 2000 RPM.
    if (fanCommand_ == kFanAutomatic) {
        return readings_.fanSpeed;
    }
    return kFanSpeedAtZeroDuty + kRpmPerPercent * std::clamp(fanCommand_, 0, 100);
}

void SimPowerSupply::Advance() {
    // The step advances even while the readings are pinned, so the phase moves on and drift
    // resumes from a later point.
    ++step_;
    if (!drifting_) {
        return;
    }
    // A load that breathes over about a minute; temperatures and the fan follow it slowly.
    const double phase = step_ / 10.0;
    // Each step recomputes from the default Readings, not from the current values, so after
    // SetReadings then SetDrifting(true) the next bulk request replaces the pinned values.
    const Readings base;
    const double load = 1.0 + 0.15 * std::sin(phase);
    for (int rail = 0; rail < kRails; ++rail) {
        readings_.railCurrent[rail] = base.railCurrent[rail] * load;
    }
    // Rail voltages sag as load rises: at the peak load of 1.15, the first rail drops by 0.006 V.
    readings_.railVoltage[0] = base.railVoltage[0] - 0.04 * (load - 1.0);
    readings_.railVoltage[1] = base.railVoltage[1] - 0.02 * (load - 1.0);
    readings_.railVoltage[2] = base.railVoltage[2] - 0.02 * (load - 1.0);
    readings_.acInputVoltage = base.acInputVoltage + 1.5 * std::sin(phase / 3.0);
    readings_.efficiency = base.efficiency - 0.5 * std::sin(phase);
    readings_.temperature = base.temperature + 3.0 * std::sin(phase / 2.0);
    readings_.lvSideTemperature = base.lvSideTemperature + 3.0 * std::sin(phase / 2.0);
    readings_.hvSideTemperature = base.hvSideTemperature + 4.0 * std::sin(phase / 2.0);
    // The fan gains 20 RPM per degree above the base temperature, which is 60 RPM at the peak.
    readings_.fanSpeed = base.fanSpeed + 20.0 * (readings_.temperature - base.temperature);
    double outputPower = 0.0;
    for (int rail = 0; rail < kRails; ++rail) {
        outputPower += readings_.railVoltage[rail] * readings_.railCurrent[rail];
    }
    // Input current is derived from the rails, so the bulk page stays consistent: input power
    // divided by AC voltage and by the power factor.
    const double inputPower = outputPower * 100.0 / readings_.efficiency;
    readings_.acInputCurrent = inputPower / readings_.acInputVoltage / kPowerFactor;
}

void SimPowerSupply::SetRating(const Rating& rating) {
    std::lock_guard lock(mutex_);
    rating_ = rating;
}

// Setting readings also turns drift off, so they stay pinned until SetDrifting(true).
void SimPowerSupply::SetReadings(const Readings& readings) {
    std::lock_guard lock(mutex_);
    readings_ = readings;
    drifting_ = false;
}

void SimPowerSupply::SetDrifting(bool drifting) {
    std::lock_guard lock(mutex_);
    drifting_ = drifting;
}

SimPowerSupply::Readings SimPowerSupply::Current() const {
    std::lock_guard lock(mutex_);
    return readings_;
}

void SimPowerSupply::SetSerial(const std::string& serial) {
    std::lock_guard lock(mutex_);
    serial_ = serial;
}

void SimPowerSupply::SetRevision(const std::array<std::uint8_t, 6>& bytes) {
    std::lock_guard lock(mutex_);
    revision_ = bytes;
}

// A raw reply also makes a bare write of that command acknowledged, even when ReplyFor has no
// reply for it.
void SimPowerSupply::SetRawReply(std::uint8_t command, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    rawReplies_[command] = std::move(bytes);
}

void SimPowerSupply::CorruptPec(std::uint8_t command, bool corrupt) {
    std::lock_guard lock(mutex_);
    if (corrupt) {
        corruptPec_.insert(command);
    } else {
        corruptPec_.erase(command);
    }
}

void SimPowerSupply::RefuseCommand(std::uint8_t command, bool refuse) {
    std::lock_guard lock(mutex_);
    if (refuse) {
        refused_.insert(command);
    } else {
        refused_.erase(command);
    }
}

bool SimPowerSupply::OnBus() const {
    std::lock_guard lock(mutex_);
    return onBus_;
}

// While absent, neither transfer is acknowledged, including those to the boot area.
void SimPowerSupply::SetOnBus(bool present) {
    std::lock_guard lock(mutex_);
    onBus_ = present;
}

void SimPowerSupply::IgnoreFanCommand(bool ignore) {
    std::lock_guard lock(mutex_);
    ignoreFanCommand_ = ignore;
}

int SimPowerSupply::FanCommand() const {
    std::lock_guard lock(mutex_);
    return fanCommand_;
}

double SimPowerSupply::FanSpeed() const {
    std::lock_guard lock(mutex_);
    return FanSpeedLocked();
}

int SimPowerSupply::BulkRequests() const {
    std::lock_guard lock(mutex_);
    return bulkRequests_;
}
