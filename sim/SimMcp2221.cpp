#include "sim/SimMcp2221.h"

#include <algorithm>

#include "link/Mcp2221Protocol.h"

namespace {

constexpr std::uint8_t kDefaultDivider = 0x1A;  // the chip's power-on bus speed divider

std::uint8_t Address7(std::uint8_t addressByte) {
    return addressByte >> 1;
}

int TransferLength(std::span<const std::uint8_t, kReportPayloadSize> payload) {
    return payload[mcp2221::kTransferLengthLowOffset] |
           (payload[mcp2221::kTransferLengthHighOffset] << 8);
}

SimReport Reply(std::uint8_t command, std::uint8_t status) {
    SimReport reply{};
    reply[mcp2221::kReplyCommandOffset] = command;
    reply[mcp2221::kReplyStatusOffset] = status;
    return reply;
}

}  // namespace

SimMcp2221::SimMcp2221(std::shared_ptr<SimI2cBus> bus) : bus_(std::move(bus)) {
    divider_ = kDefaultDivider;
}

std::uint16_t SimMcp2221::VendorId() const {
    return mcp2221::kVendorId;
}
std::uint16_t SimMcp2221::ProductId() const {
    return mcp2221::kProductId;
}

void SimMcp2221::HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                                    SimPort& port) {
    std::unique_lock lock(mutex_);
    SimReport copy;
    std::copy(payload.begin(), payload.end(), copy.begin());
    reports_.push_back(copy);

    SimReport reply;
    switch (payload[0]) {
        case mcp2221::kCmdStatusSetParameters:
            reply = StatusReply(payload);
            break;
        case mcp2221::kCmdI2cWriteData:
            reply = WriteData(payload);
            break;
        case mcp2221::kCmdI2cReadData:
            reply = ReadData(payload);
            break;
        case mcp2221::kCmdGetI2cData:
            reply = GetData();
            break;
        case mcp2221::kCmdResetChip:
            if (payload[1] != mcp2221::kResetKey1 || payload[2] != mcp2221::kResetKey2 ||
                payload[3] != mcp2221::kResetKey3) {
                return;  // wrong key: ignored
            }
            // The chip restarts without answering: everything volatile is lost.
            engine_ = Engine::kIdle;
            stalled_ = false;
            divider_ = kDefaultDivider;
            readData_.clear();
            ++resets_;
            lock.unlock();
            port.Reenumerate();
            return;
        default:
            return;  // a command this chip does not know goes unanswered
    }
    lock.unlock();
    port.SendInputReport(reply);
}

bool SimMcp2221::Busy() const {
    return stalled_ || engine_ == Engine::kFailed;
}

SimReport SimMcp2221::StatusReply(std::span<const std::uint8_t, kReportPayloadSize> payload) {
    SimReport reply = Reply(mcp2221::kCmdStatusSetParameters, mcp2221::kStatusOk);
    reply[mcp2221::kStatusReplyCancelOffset] = payload[mcp2221::kStatusCancelOffset];
    if (payload[mcp2221::kStatusSetSpeedOffset] == mcp2221::kSetSpeedRequest) {
        if (stalled_) {
            reply[mcp2221::kStatusReplySpeedOffset] = mcp2221::kSpeedRefused;
        } else {
            divider_ = payload[mcp2221::kStatusSpeedDividerOffset];
            reply[mcp2221::kStatusReplySpeedOffset] = mcp2221::kSpeedAccepted;
            // A new speed also takes the engine out of a failed transfer.
            if (engine_ == Engine::kFailed) {
                engine_ = Engine::kIdle;
            }
        }
    }
    reply[mcp2221::kStatusReplyEngineStateOffset] = static_cast<std::uint8_t>(engine_);
    reply[mcp2221::kStatusReplyDividerOffset] = divider_;
    return reply;
}

SimReport SimMcp2221::WriteData(std::span<const std::uint8_t, kReportPayloadSize> payload) {
    const int length = TransferLength(payload);
    if (Busy() || length < 1 || length > kReportPayloadSize - mcp2221::kPmbusCommandOffset) {
        return Reply(mcp2221::kCmdI2cWriteData, mcp2221::kStatusNotCompleted);
    }
    // A write drops data the engine still held from an earlier read.
    readData_.clear();
    Transfer transfer;
    transfer.address7 = Address7(payload[mcp2221::kAddressOffset]);
    transfer.bytes.assign(payload.begin() + mcp2221::kPmbusCommandOffset,
                          payload.begin() + mcp2221::kPmbusCommandOffset + length);
    transfer.acknowledged = bus_->Write(transfer.address7, transfer.bytes);
    engine_ = transfer.acknowledged ? Engine::kIdle : Engine::kFailed;
    const bool ok = transfer.acknowledged;
    transfers_.push_back(std::move(transfer));
    return Reply(mcp2221::kCmdI2cWriteData, ok ? mcp2221::kStatusOk : mcp2221::kStatusNotCompleted);
}

SimReport SimMcp2221::ReadData(std::span<const std::uint8_t, kReportPayloadSize> payload) {
    const int length = TransferLength(payload);
    if (Busy() || length < 1) {
        return Reply(mcp2221::kCmdI2cReadData, mcp2221::kStatusNotCompleted);
    }
    Transfer transfer;
    transfer.read = true;
    transfer.address7 = Address7(payload[mcp2221::kAddressOffset]);
    // One reply carries at most 60 bytes; longer reads are never asked of this chip here.
    transfer.bytes.assign(static_cast<std::size_t>(std::min(length, mcp2221::kMaxReplyData)), 0xFF);
    transfer.acknowledged = bus_->Read(transfer.address7, transfer.bytes);
    const bool ok = transfer.acknowledged;
    if (ok) {
        readData_ = transfer.bytes;
        engine_ = Engine::kDataReady;
    } else {
        readData_.clear();
        engine_ = Engine::kFailed;
    }
    transfers_.push_back(std::move(transfer));
    return Reply(mcp2221::kCmdI2cReadData, ok ? mcp2221::kStatusOk : mcp2221::kStatusNotCompleted);
}

SimReport SimMcp2221::GetData() {
    if (stalled_ || engine_ != Engine::kDataReady) {
        SimReport reply = Reply(mcp2221::kCmdGetI2cData, mcp2221::kStatusNoReadData);
        reply[mcp2221::kReplyI2cStateOffset] = static_cast<std::uint8_t>(engine_);
        reply[mcp2221::kReplyDataLengthOffset] = mcp2221::kReplyNoDataLength;
        return reply;
    }
    SimReport reply = Reply(mcp2221::kCmdGetI2cData, mcp2221::kStatusOk);
    reply[mcp2221::kReplyI2cStateOffset] = static_cast<std::uint8_t>(engine_);
    reply[mcp2221::kReplyDataLengthOffset] = static_cast<std::uint8_t>(readData_.size());
    std::copy(readData_.begin(), readData_.end(), reply.begin() + mcp2221::kReplyDataOffset);
    readData_.clear();
    engine_ = Engine::kIdle;
    return reply;
}

void SimMcp2221::StallEngine() {
    std::lock_guard lock(mutex_);
    stalled_ = true;
}

bool SimMcp2221::EngineStalled() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

std::vector<SimReport> SimMcp2221::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

std::vector<SimMcp2221::Transfer> SimMcp2221::Transfers() const {
    std::lock_guard lock(mutex_);
    return transfers_;
}

int SimMcp2221::Resets() const {
    std::lock_guard lock(mutex_);
    return resets_;
}

void SimMcp2221::ClearLog() {
    std::lock_guard lock(mutex_);
    reports_.clear();
    transfers_.clear();
}
