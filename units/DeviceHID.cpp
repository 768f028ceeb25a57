#include "units/DeviceHID.h"

#include <cmath>
#include <limits>

#include "units/PmbusCodec.h"

namespace {

using namespace bridged;

struct ModelEntry {
    float ratedOutputPower;
    const char* name;
};
constexpr ModelEntry kModelTable[] = {
    {1200.0f, "ZR5PA"},
    {1050.0f, "ZR4PA"},
    {3000.0f, "ZR7PA"},
};
constexpr const char* kDefaultModelName = "ZR4PA";
constexpr const char* kUnknownText = "......";
constexpr const char* kFirmwareVersionFormat = "QX-%x.0%x-%x.0%x%x";

constexpr float kFrequency60 = 60.0f;
constexpr float kFrequency50 = 50.0f;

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

bool SerialCharacter(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == ' ' || byte == '_' || byte == '-';
}

float Linear11At(const DeviceHID::ReadBuffer& reply, int offset) {
    return DecodeLinear11(reply[offset], reply[offset + 1]);
}

}  // namespace

DeviceHID::DeviceHID(HidTransport& transport, Pacer& pacer) : Device(transport, pacer) {}

// Drawing and Layout live with the dashboards, in render/BridgedDashboard.cpp and
// render/BridgedSettingsPage.cpp.

QString DeviceHID::ModelNameFor(float rating) {
    for (const ModelEntry& entry : kModelTable) {
        if (rating == entry.ratedOutputPower) {
            return QString::fromLatin1(entry.name);
        }
    }
    return QString::fromLatin1(kDefaultModelName);
}

QString DeviceHID::SerialTextFrom(std::span<const std::uint8_t> bytes) {
    QString text;
    for (const std::uint8_t byte : bytes) {
        if (SerialCharacter(byte)) {
            text.append(QChar(byte));
        }
    }
    return text;
}

QString DeviceHID::FirmwareVersionTextFrom(const ReadBuffer& reply) {
    using L = RevisionLayout;
    return QString::asprintf(kFirmwareVersionFormat, unsigned{reply[L::kMajor1]},
                             unsigned{reply[L::kMinor1]}, unsigned{reply[L::kMajor2]},
                             unsigned{reply[L::kMinor2a]}, unsigned{reply[L::kMinor2b]});
}

bool DeviceHID::Transact(std::uint8_t command) {
    return hid.I2CWriteRead(command, kAddressByte, kCommandWriteLength, nullptr, kReadLength,
                            readBuffer_.data());
}

DeviceHID::ReadOutcome DeviceHID::CheckPec(std::uint8_t command, int checkedLength) const {
    if (checkedLength < 0 || checkedLength >= kReadLength) {
        return ReadOutcome::kBadPec;  // the PEC would lie past the bytes read: cannot be checked
    }
    const std::uint8_t header[] = {kAddressByte, command, kReadAddressByte};
    const std::uint8_t pec =
        Crc8(std::span(readBuffer_).first(static_cast<std::size_t>(checkedLength)), Crc8(header));
    return pec == readBuffer_[checkedLength] ? ReadOutcome::kGood : ReadOutcome::kBadPec;
}

DeviceHID::ReadOutcome DeviceHID::ReadChecked(std::uint8_t command, int checkedLength) {
    return Transact(command) ? CheckPec(command, checkedLength) : ReadOutcome::kFailed;
}

DeviceHID::ReadOutcome DeviceHID::ReadBlock(std::uint8_t command) {
    if (!Transact(command)) {
        return ReadOutcome::kFailed;
    }
    return CheckPec(command, kBlockDataOffset + readBuffer_[kBlockCountOffset]);
}

std::optional<float> DeviceHID::PollWord(std::uint8_t command, OnFailure onFailure) {
    switch (ReadChecked(command, kWordPecOffset)) {
        case ReadOutcome::kGood:
            return Linear11At(readBuffer_, kWordLowOffset);
        case ReadOutcome::kBadPec:
            return 0.0f;
        case ReadOutcome::kFailed:
            break;
    }
    if (onFailure == OnFailure::kResetBridge) {
        hid.ResetBridge();
    }
    return std::nullopt;
}

void DeviceHID::Poll() {
    // Identity blocks: read every poll, but no reading depends on them.
    ReadBlock(kCmdMfrId);
    ReadBlock(kCmdMfrModel);
    PollSerial();

    if (const auto rpm = PollWord(kCmdReadFanSpeed1, OnFailure::kResetBridge)) {
        fanSpeed = TruncateToInt(*rpm);
        gaugeTarget[kFanGauge] =
            static_cast<float>(fanSpeed.load()) * kGaugeSweep / kFanFullScaleRpm;
    }
    if (const auto celsius = PollWord(kCmdReadTemperature2, OnFailure::kKeepBridge)) {
        lvSideTemperature = *celsius;
    }
    if (const auto celsius = PollWord(kCmdReadTemperature3, OnFailure::kKeepBridge)) {
        hvSideTemperature = *celsius;
    }
    if (const auto celsius = PollWord(kCmdReadTemperature1, OnFailure::kResetBridge)) {
        temperature = TruncateToInt(*celsius);
        gaugeTarget[kTemperatureGauge] =
            static_cast<float>(temperature.load()) * kGaugeSweep / kTemperatureFullScale;
    }
    if (const auto amps = PollWord(kCmdMfrIinMax, OnFailure::kResetBridge)) {
        ratedInputCurrent = *amps;
    }
    if (const auto watts = PollWord(kCmdMfrPoutMax, OnFailure::kResetBridge)) {
        ratedOutputPower = *watts;
    }
    PollRevision();
    if (const auto amps = PollWord(kCmdMfrIoutMax, OnFailure::kResetBridge)) {
        ratedOutputCurrent = *amps;
    }

    SendManufacturerRequest(kBulkRequest);
    PollBulk();
    SendManufacturerRequest(kStatusRequest);
    PollStatus();
    SendFanCommand();
}

void DeviceHID::PollSerial() {
    switch (ReadBlock(kCmdMfrSerial)) {
        case ReadOutcome::kGood:
            serialText.Set(SerialTextFrom(
                std::span(readBuffer_).subspan(kBlockDataOffset, readBuffer_[kBlockCountOffset])));
            break;
        case ReadOutcome::kBadPec:
            serialText.Set(QString());
            break;
        case ReadOutcome::kFailed:
            break;  // no reset for the identity blocks
    }
}

void DeviceHID::PollRevision() {
    switch (ReadChecked(kCmdMfrRevision, RevisionLayout::kCheckedLength)) {
        case ReadOutcome::kGood:
            firmwareVersionText.Set(FirmwareVersionTextFrom(readBuffer_));
            break;
        case ReadOutcome::kBadPec:
            firmwareVersionText.Set(QString());
            break;
        case ReadOutcome::kFailed:
            hid.ResetBridge();
            break;
    }
}

void DeviceHID::SendManufacturerRequest(std::span<const std::uint8_t> request) {
    // The unit answers the next read of the manufacturer command with the page asked for; whether
    // the request got through shows in that reply, so the write's result is not looked at.
    hid.I2CWrite(kCmdManufacturer, kAddressByte, static_cast<int>(request.size()) + 1,
                 request.data());
    hid.pacer().Pause(kAfterRequestPause);
}

void DeviceHID::PollBulk() {
    using L = BulkLayout;
    const ReadOutcome outcome = ReadChecked(kCmdManufacturer, L::kCheckedLength);
    if (outcome == ReadOutcome::kFailed) {
        hid.ResetBridge();
        return;
    }
    if (outcome == ReadOutcome::kGood) {
        acInputVoltage = Linear11At(readBuffer_, L::kAcInputVoltage);
        acInputCurrent = Linear11At(readBuffer_, L::kAcInputCurrent);
        float sum = 0.0f;
        for (int rail = 0; rail < bridged::kRailCount; ++rail) {
            const int v = L::RailVoltage(rail);
            const float volts = DecodeLinear16(readBuffer_[v], readBuffer_[v + 1], kVoutMode);
            const float amps = Linear11At(readBuffer_, L::RailCurrent(rail));
            railVoltage[rail] = volts;
            railCurrent[rail] = amps;
            railPower[rail] = volts * amps;
            sum += volts * amps;
        }
        outputPower = sum;
        acInputPower = Linear11At(readBuffer_, L::kAcInputPower);
        efficiency = Linear11At(readBuffer_, L::kEfficiency);
    } else {
        // A damaged page clears what it carries but keeps the derived output power and efficiency.
        acInputVoltage = 0.0f;
        acInputCurrent = 0.0f;
        acInputPower = 0.0f;
        for (int rail = 0; rail < bridged::kRailCount; ++rail) {
            railVoltage[rail] = 0.0f;
            railCurrent[rail] = 0.0f;
            railPower[rail] = 0.0f;
        }
    }
    const int shown = TruncateToInt(outputPower.load());
    outputPowerShown = shown;
    // A rating of 0 gives +inf or NaN here, never a trap; the dashboard clamps.
    gaugeTarget[kPowerGauge] = static_cast<float>(shown) * kGaugeSweep / ratedOutputPower.load();
    modelName.Set(ModelNameFor(ratedOutputPower.load()));
}

void DeviceHID::PollStatus() {
    switch (ReadChecked(kCmdManufacturer, StatusLayout::kCheckedLength)) {
        case ReadOutcome::kGood:
            acFrequency = readBuffer_[StatusLayout::kFrequency] == kFrequency60Hz ? kFrequency60
                                                                                  : kFrequency50;
            break;
        case ReadOutcome::kBadPec:
            acFrequency = 0.0f;
            break;
        case ReadOutcome::kFailed:
            hid.ResetBridge();
            break;
    }
}

void DeviceHID::SendFanCommand() {
    const int request = fanRequest.load();
    if (request != kFanSendAutomatic && request != kFanSendCustomDuty) {
        return;
    }
    const int duty = request == kFanSendCustomDuty ? fanDuty.load() : kFanAutomatic;
    const std::uint8_t word[] = {static_cast<std::uint8_t>(duty & 0xFF),
                                 static_cast<std::uint8_t>((duty >> 8) & 0xFF)};
    if (hid.I2CWrite(kCmdFanCommand1, kAddressByte, kFanCommandWriteLength, word)) {
        // Done, unless the UI asked for something new meanwhile: that request stands.
        int expected = request;
        fanRequest.compare_exchange_strong(expected, kFanNothingToSend);
    } else {
        hid.ResetBridge();  // the request stays for the next poll
    }
    if (request != kFanSendCustomDuty) {
        return;
    }
    // The unit may refuse a duty without saying so: read it back, and send it again next poll
    // when it did not take. The read's own outcome is not examined; no PEC is checked.
    Transact(kCmdFanCommand1);
    if (readBuffer_[kWordLowOffset] != word[0] || readBuffer_[kWordHighOffset] != word[1]) {
        int expected = kFanNothingToSend;
        fanRequest.compare_exchange_strong(expected, kFanSendCustomDuty);
    }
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
