#include "units/BridgedUnitPoll.h"

#include <cstdio>

#include "link/CCUsbHid.h"
#include "units/PmbusCodec.h"

namespace {

using namespace bridged;
using OnFailure = BridgedUnitPoll::OnFailure;
using Reading = BridgedSample::Reading;
using Field = Reading& (*)(BridgedSample&);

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
constexpr const char* kFirmwareVersionFormat = "QX-%x.0%x-%x.0%x%x";
constexpr std::size_t kFirmwareVersionMaxLength = 32;

// The poll's fixed sequence of single reads, in the order the unit is asked. Identity blocks are
// read every poll, but no reading depends on them; the model block is kept for the firmware
// upgrade's image check.
enum class Read { kIdentityBlock, kModel, kSerial, kWord, kRevision };
struct PollStep {
    Read read;
    std::uint8_t command;
    OnFailure onFailure;
    Field destination;  // word reads only
};
constexpr PollStep kPollSteps[] = {
    {Read::kIdentityBlock, kCmdMfrId, OnFailure::kKeepBridge, nullptr},
    {Read::kModel, kCmdMfrModel, OnFailure::kKeepBridge, nullptr},
    {Read::kSerial, kCmdMfrSerial, OnFailure::kKeepBridge, nullptr},
    {Read::kWord, kCmdReadFanSpeed1, OnFailure::kResetBridge,
     [](BridgedSample& s) -> Reading& { return s.fanSpeed; }},
    {Read::kWord, kCmdReadTemperature2, OnFailure::kKeepBridge,
     [](BridgedSample& s) -> Reading& { return s.lvSideTemperature; }},
    {Read::kWord, kCmdReadTemperature3, OnFailure::kKeepBridge,
     [](BridgedSample& s) -> Reading& { return s.hvSideTemperature; }},
    {Read::kWord, kCmdReadTemperature1, OnFailure::kResetBridge,
     [](BridgedSample& s) -> Reading& { return s.temperature; }},
    {Read::kWord, kCmdMfrIinMax, OnFailure::kResetBridge,
     [](BridgedSample& s) -> Reading& { return s.ratedInputCurrent; }},
    {Read::kWord, kCmdMfrPoutMax, OnFailure::kResetBridge,
     [](BridgedSample& s) -> Reading& { return s.ratedOutputPower; }},
    {Read::kRevision, kCmdMfrRevision, OnFailure::kResetBridge, nullptr},
    {Read::kWord, kCmdMfrIoutMax, OnFailure::kResetBridge,
     [](BridgedSample& s) -> Reading& { return s.ratedOutputCurrent; }},
};

// The pages behind the manufacturer command, one row per value: where it sits, how it is coded,
// where it goes, and what a damaged page (bad PEC) does to it.
enum class Codec { kLinear11, kLinear16, kFrequencyFlag };
enum class OnDamage { kZero, kKeep };
struct PageRow {
    int offset;
    Codec codec;
    Field field;
    OnDamage onDamage;
};
using L = BulkLayout;
constexpr PageRow kBulkPage[] = {
    {L::kAcInputVoltage, Codec::kLinear11,
     [](BridgedSample& s) -> Reading& { return s.acInputVoltage; }, OnDamage::kZero},
    {L::kAcInputCurrent, Codec::kLinear11,
     [](BridgedSample& s) -> Reading& { return s.acInputCurrent; }, OnDamage::kZero},
    {L::RailVoltage(0), Codec::kLinear16,
     [](BridgedSample& s) -> Reading& { return s.railVoltage[0]; }, OnDamage::kZero},
    {L::RailCurrent(0), Codec::kLinear11,
     [](BridgedSample& s) -> Reading& { return s.railCurrent[0]; }, OnDamage::kZero},
    {L::RailVoltage(1), Codec::kLinear16,
     [](BridgedSample& s) -> Reading& { return s.railVoltage[1]; }, OnDamage::kZero},
    {L::RailCurrent(1), Codec::kLinear11,
     [](BridgedSample& s) -> Reading& { return s.railCurrent[1]; }, OnDamage::kZero},
    {L::RailVoltage(2), Codec::kLinear16,
     [](BridgedSample& s) -> Reading& { return s.railVoltage[2]; }, OnDamage::kZero},
    {L::RailCurrent(2), Codec::kLinear11,
     [](BridgedSample& s) -> Reading& { return s.railCurrent[2]; }, OnDamage::kZero},
    {L::RailVoltage(3), Codec::kLinear16,
     [](BridgedSample& s) -> Reading& { return s.railVoltage[3]; }, OnDamage::kZero},
    {L::RailCurrent(3), Codec::kLinear11,
     [](BridgedSample& s) -> Reading& { return s.railCurrent[3]; }, OnDamage::kZero},
    {L::kAcInputPower, Codec::kLinear11,
     [](BridgedSample& s) -> Reading& { return s.acInputPower; }, OnDamage::kZero},
    {L::kEfficiency, Codec::kLinear11, [](BridgedSample& s) -> Reading& { return s.efficiency; },
     OnDamage::kKeep},
};
constexpr PageRow kStatusPage[] = {
    {StatusLayout::kFrequency, Codec::kFrequencyFlag,
     [](BridgedSample& s) -> Reading& { return s.acFrequency; }, OnDamage::kZero},
};

constexpr float kFrequency60 = 60.0f;
constexpr float kFrequency50 = 50.0f;

float Decode(const BridgedUnitPoll::ReadBuffer& reply, int offset, Codec codec) {
    switch (codec) {
        case Codec::kLinear11:
            return DecodeLinear11(reply[offset], reply[offset + 1]);
        case Codec::kLinear16:
            return DecodeLinear16(reply[offset], reply[offset + 1], kVoutMode);
        case Codec::kFrequencyFlag:
            return reply[offset] == kFrequency60Hz ? kFrequency60 : kFrequency50;
    }
    return 0.0f;
}

// Fills the sample from an answered page: every row from an intact one, zeros for a damaged one.
template <std::size_t N>
void TakePage(const PageRow (&rows)[N], const BridgedUnitPoll::ReadBuffer& reply, bool intact,
              BridgedSample& sample) {
    for (const PageRow& row : rows) {
        if (intact) {
            row.field(sample) = Decode(reply, row.offset, row.codec);
        } else if (row.onDamage == OnDamage::kZero) {
            row.field(sample) = 0.0f;
        }
    }
}

bool SerialCharacter(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == ' ' || byte == '_' || byte == '-';
}

}  // namespace

std::string BridgedUnitPoll::ModelNameFor(float rating) {
    for (const ModelEntry& entry : kModelTable) {
        if (rating == entry.ratedOutputPower) {
            return entry.name;
        }
    }
    return kDefaultModelName;
}

std::string BridgedUnitPoll::SerialTextFrom(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (SerialCharacter(byte)) {
            text.push_back(static_cast<char>(byte));
        }
    }
    return text;
}

std::string BridgedUnitPoll::FirmwareVersionTextFrom(const ReadBuffer& reply) {
    using R = RevisionLayout;
    char text[kFirmwareVersionMaxLength];
    std::snprintf(text, sizeof text, kFirmwareVersionFormat, unsigned{reply[R::kMajor1]},
                  unsigned{reply[R::kMinor1]}, unsigned{reply[R::kMajor2]},
                  unsigned{reply[R::kMinor2a]}, unsigned{reply[R::kMinor2b]});
    return text;
}

LinkResult<> BridgedUnitPoll::Transact(std::uint8_t command) {
    return channel_.I2CWriteRead(command, kAddressByte, kCommandWriteLength, nullptr, kReadLength,
                                 readBuffer_.data());
}

LinkResult<> BridgedUnitPoll::CheckPec(std::uint8_t command, int checkedLength) const {
    if (checkedLength < 0 || checkedLength >= kReadLength) {
        return LinkStatus::kBadPec;  // the PEC would lie past the bytes read: cannot be checked
    }
    const std::uint8_t header[] = {kAddressByte, command, kReadAddressByte};
    const std::uint8_t pec =
        Crc8(std::span(readBuffer_).first(static_cast<std::size_t>(checkedLength)), Crc8(header));
    return pec == readBuffer_[checkedLength] ? LinkStatus::kOk : LinkStatus::kBadPec;
}

LinkResult<> BridgedUnitPoll::ReadChecked(std::uint8_t command, int checkedLength) {
    return Transact(command).And(CheckPec(command, checkedLength));
}

LinkResult<> BridgedUnitPoll::ReadBlock(std::uint8_t command) {
    if (const LinkResult<> read = Transact(command); !read) {
        return read;
    }
    return CheckPec(command, kBlockDataOffset + readBuffer_[kBlockCountOffset]);
}

void BridgedUnitPoll::Fail(OnFailure onFailure) {
    if (onFailure == OnFailure::kResetBridge) {
        // A reset that cannot go out changes nothing: the next poll finds the bridge as it was.
        static_cast<void>(channel_.ResetBridge());
    }
}

BridgedSample BridgedUnitPoll::Run(std::atomic<int>& fanRequest, const std::atomic<int>& fanDuty) {
    BridgedSample sample;
    for (const PollStep& step : kPollSteps) {
        switch (step.read) {
            case Read::kIdentityBlock:
                static_cast<void>(ReadBlock(step.command));  // asked for; nothing of it is kept
                break;
            case Read::kModel:
                PollModel(sample);
                break;
            case Read::kSerial:
                PollSerial(sample);
                break;
            case Read::kWord:
                PollWord(step.command, step.onFailure, step.destination(sample));
                break;
            case Read::kRevision:
                PollRevision(sample);
                break;
        }
    }
    SendManufacturerRequest(kBulkRequest);
    PollBulk(sample);
    SendManufacturerRequest(kStatusRequest);
    PollStatus(sample);
    SendFanCommand(fanRequest, fanDuty);
    return sample;
}

void BridgedUnitPoll::PollWord(std::uint8_t command, OnFailure onFailure, Reading& destination) {
    switch (ReadChecked(command, kWordPecOffset).status()) {
        case LinkStatus::kOk:
            destination = DecodeLinear11(readBuffer_[kWordLowOffset], readBuffer_[kWordHighOffset]);
            return;
        case LinkStatus::kBadPec:
            destination = 0.0f;
            return;
        default:
            Fail(onFailure);
    }
}

void BridgedUnitPoll::PollModel(BridgedSample& sample) {
    if (ReadBlock(kCmdMfrModel)) {
        const auto name =
            std::span(readBuffer_).subspan(kBlockDataOffset, readBuffer_[kBlockCountOffset]);
        sample.reportedModel.emplace(name.begin(), name.end());
    }
}

void BridgedUnitPoll::PollSerial(BridgedSample& sample) {
    switch (ReadBlock(kCmdMfrSerial).status()) {
        case LinkStatus::kOk:
            sample.serialText = SerialTextFrom(
                std::span(readBuffer_).subspan(kBlockDataOffset, readBuffer_[kBlockCountOffset]));
            break;
        case LinkStatus::kBadPec:
            sample.serialText = std::string();
            break;
        default:
            break;  // no reset for the identity blocks
    }
}

void BridgedUnitPoll::PollRevision(BridgedSample& sample) {
    switch (ReadChecked(kCmdMfrRevision, RevisionLayout::kCheckedLength).status()) {
        case LinkStatus::kOk:
            sample.firmwareVersionText = FirmwareVersionTextFrom(readBuffer_);
            break;
        case LinkStatus::kBadPec:
            sample.firmwareVersionText = std::string();
            break;
        default:
            Fail(OnFailure::kResetBridge);
    }
}

void BridgedUnitPoll::SendManufacturerRequest(std::span<const std::uint8_t> request) {
    // The unit answers the next read of the manufacturer command with the page asked for; whether
    // the request got through shows in that reply, so the write's result is not looked at and its
    // transfer is not waited for (the read's own opening frees the bridge if it failed).
    static_cast<void>(channel_.I2CWrite(kCmdManufacturer, kAddressByte,
                                        static_cast<int>(request.size()) + 1, request.data(),
                                        CCUsbHid::WriteCheck::kTakenOnly));
    channel_.pacer().Pause(kAfterRequestPause);
}

void BridgedUnitPoll::PollBulk(BridgedSample& sample) {
    const LinkStatus status = ReadChecked(kCmdManufacturer, BulkLayout::kCheckedLength).status();
    if (status != LinkStatus::kOk && status != LinkStatus::kBadPec) {
        Fail(OnFailure::kResetBridge);
        return;
    }
    const bool intact = status == LinkStatus::kOk;
    sample.bulkPageAnswered = true;
    TakePage(kBulkPage, readBuffer_, intact, sample);
    float sum = 0.0f;
    for (int rail = 0; rail < kRailCount; ++rail) {
        const float watts = intact ? *sample.railVoltage[rail] * *sample.railCurrent[rail] : 0.0f;
        sample.railPower[rail] = watts;
        sum += watts;
    }
    if (intact) {
        sample.outputPower = sum;
    }
}

void BridgedUnitPoll::PollStatus(BridgedSample& sample) {
    const LinkStatus status = ReadChecked(kCmdManufacturer, StatusLayout::kCheckedLength).status();
    if (status != LinkStatus::kOk && status != LinkStatus::kBadPec) {
        Fail(OnFailure::kResetBridge);
        return;
    }
    TakePage(kStatusPage, readBuffer_, status == LinkStatus::kOk, sample);
}

void BridgedUnitPoll::SendFanCommand(std::atomic<int>& fanRequest,
                                     const std::atomic<int>& fanDuty) {
    const int request = fanRequest.load();
    if (request != kFanSendAutomatic && request != kFanSendCustomDuty) {
        return;
    }
    const int duty = request == kFanSendCustomDuty ? fanDuty.load() : kFanAutomatic;
    const std::uint8_t word[] = {static_cast<std::uint8_t>(duty & 0xFF),
                                 static_cast<std::uint8_t>((duty >> 8) & 0xFF)};
    // Counts only when the unit acknowledged it: the bridge asks how the transfer ended, so a NACK
    // keeps the request (the user's automatic choice is not dropped).
    if (channel_.I2CWrite(kCmdFanCommand1, kAddressByte, kFanCommandWriteLength, word)) {
        // Done, unless the UI asked for something new meanwhile: that request stands.
        int expected = request;
        fanRequest.compare_exchange_strong(expected, kFanNothingToSend);
    } else {
        Fail(OnFailure::kResetBridge);  // the request stays for the next poll
    }
    if (request != kFanSendCustomDuty) {
        return;
    }
    // The unit may refuse a duty without saying so: read it back, and send it again next poll
    // when it did not take. No PEC is checked, but a failed read-back confirms nothing: the buffer
    // then still holds an earlier reply.
    const LinkResult<> readBack = Transact(kCmdFanCommand1);
    if (!readBack || readBuffer_[kWordLowOffset] != word[0] ||
        readBuffer_[kWordHighOffset] != word[1]) {
        int expected = kFanNothingToSend;
        fanRequest.compare_exchange_strong(expected, kFanSendCustomDuty);
    }
}
