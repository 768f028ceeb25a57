#include "sim/SimMcp2221.h"

#include <algorithm>

namespace {

// USB identity: the chip's factory device descriptor.
constexpr std::uint16_t kUsbVendorId = 0x04D8;
constexpr std::uint16_t kUsbProductId = 0x00DD;

// Command codes, from the chip datasheet's table of USB HID commands (byte 0 of a command report,
// echoed in byte 0 of its response).
constexpr std::uint8_t kStatusSetParameters = 0x10;
constexpr std::uint8_t kI2cWriteData = 0x90;
constexpr std::uint8_t kI2cReadData = 0x91;
constexpr std::uint8_t kGetI2cData = 0x40;
constexpr std::uint8_t kResetChip = 0x70;

// Every response: byte 0 echoes the command, byte 1 is its status.
constexpr int kResponseCommand = 0;
constexpr int kResponseStatus = 1;
constexpr std::uint8_t kCompleted = 0x00;

// STATUS/SET PARAMETERS command structure.
constexpr int kCancelField = 2;
constexpr std::uint8_t kCancelTransfer = 0x10;
constexpr int kSetSpeedField = 3;
constexpr std::uint8_t kSetSpeed = 0x20;
constexpr int kDividerField = 4;

// STATUS/SET PARAMETERS response structure.
constexpr int kCancelStatus = 2;
constexpr std::uint8_t kCancelNothing = 0x00;
constexpr std::uint8_t kCancelMarked = 0x10;       // the transfer is being cancelled
constexpr std::uint8_t kCancelAlreadyIdle = 0x11;  // the engine was idle: no effect
constexpr int kSpeedStatus = 3;
constexpr std::uint8_t kSpeedNotAsked = 0x00;
constexpr std::uint8_t kSpeedSet = 0x20;
constexpr std::uint8_t kSpeedRefused = 0x21;  // a transfer is in progress
constexpr int kRequestedDivider = 4;
constexpr int kEngineStateInStatus = 8;
constexpr int kRequestedLengthLow = 9;
constexpr int kRequestedLengthHigh = 10;
constexpr int kTransferredLow = 11;
constexpr int kTransferredHigh = 12;
constexpr int kCurrentDivider = 14;
constexpr int kAddressLow = 16;
constexpr int kSclLine = 22;
constexpr int kSdaLine = 23;

// I2C WRITE DATA and I2C READ DATA command structure.
constexpr int kLengthLow = 1;
constexpr int kLengthHigh = 2;
constexpr int kTargetAddress = 3;  // 8-bit form: the 7-bit address shifted left by one
constexpr int kWriteData = 4;      // first byte that goes on the bus after the address
constexpr int kMaxDataPerReport = 60;

// I2C WRITE DATA and I2C READ DATA response structure.
constexpr std::uint8_t kEngineBusy = 0x01;  // command not taken
constexpr int kEngineStateInReply = 2;

// GET I2C DATA response structure.
constexpr std::uint8_t kReadError = 0x41;
constexpr int kEngineStateInData = 2;
constexpr int kDataLength = 3;
constexpr std::uint8_t kNoValidData = 0x7F;
constexpr int kData = 4;

// RESET CHIP command structure: three key bytes after the command code.
constexpr std::uint8_t kResetKey[] = {0xAB, 0xCD, 0xEF};

// Values of the engine state field: the datasheet names the field but not its values; these are
// the ones the chip reports for the situations simulated here.
constexpr std::uint8_t kEngineIdle = 0x00;
constexpr std::uint8_t kEngineSendingAddress = 0x21;
constexpr std::uint8_t kEngineAddressTimeout = 0x23;
constexpr std::uint8_t kEngineAddressNack = 0x25;
constexpr std::uint8_t kEngineReadComplete = 0x55;

constexpr std::uint8_t kPowerOnDivider = 0x1A;  // the chip's power-on bus speed divider

std::uint8_t Address7(std::uint8_t addressByte) {
    return addressByte >> 1;
}

std::uint16_t RequestedLength(std::span<const std::uint8_t, kReportPayloadSize> payload) {
    return static_cast<std::uint16_t>(payload[kLengthLow] | (payload[kLengthHigh] << 8));
}

SimReport Response(std::uint8_t command, std::uint8_t status) {
    SimReport reply{};
    reply[kResponseCommand] = command;
    reply[kResponseStatus] = status;
    return reply;
}

}  // namespace

SimMcp2221::SimMcp2221(std::shared_ptr<SimI2cBus> bus)
    : bus_(std::move(bus)), engine_(kEngineIdle), divider_(kPowerOnDivider) {}

std::uint16_t SimMcp2221::VendorId() const {
    return kUsbVendorId;
}
std::uint16_t SimMcp2221::ProductId() const {
    return kUsbProductId;
}

void SimMcp2221::HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                                    SimPort& port) {
    std::unique_lock lock(mutex_);
    if (keepLog_) {
        SimReport copy;
        std::copy(payload.begin(), payload.end(), copy.begin());
        reports_.push_back(copy);
    }

    SimReport reply;
    switch (payload[0]) {
        case kStatusSetParameters:
            reply = StatusReply(payload);
            break;
        case kI2cWriteData:
            reply = WriteData(payload);
            break;
        case kI2cReadData:
            reply = ReadData(payload);
            break;
        case kGetI2cData:
            reply = GetData();
            break;
        case kResetChip:
            if (!std::equal(std::begin(kResetKey), std::end(kResetKey), payload.begin() + 1)) {
                return;  // wrong key: ignored
            }
            Restart();
            lock.unlock();
            port.Reenumerate();  // no response: the chip is gone from the bus
            return;
        default:
            return;  // a command this chip does not know goes unanswered
    }
    lock.unlock();
    port.SendInputReport(reply);
}

bool SimMcp2221::Busy() const {
    return engine_ != kEngineIdle && engine_ != kEngineReadComplete;
}

void SimMcp2221::Restart() {
    // Everything volatile is lost.
    engine_ = kEngineIdle;
    divider_ = kPowerOnDivider;
    requestedLength_ = 0;
    transferredLength_ = 0;
    lastAddress_ = 0;
    readData_.clear();
    ++resets_;
}

SimReport SimMcp2221::StatusReply(std::span<const std::uint8_t, kReportPayloadSize> payload) {
    SimReport reply = Response(kStatusSetParameters, kCompleted);
    bool cancelling = false;
    reply[kCancelStatus] = kCancelNothing;
    if (payload[kCancelField] == kCancelTransfer) {
        if (engine_ == kEngineIdle) {
            reply[kCancelStatus] = kCancelAlreadyIdle;
        } else {
            // The chip frees the bus within a few hundred microseconds; the host looks later.
            reply[kCancelStatus] = kCancelMarked;
            cancelling = true;
            ++cancels_;
        }
    }
    reply[kSpeedStatus] = kSpeedNotAsked;
    if (payload[kSetSpeedField] == kSetSpeed) {
        reply[kRequestedDivider] = payload[kDividerField];
        if (cancelling || Busy()) {
            reply[kSpeedStatus] = kSpeedRefused;
        } else {
            divider_ = payload[kDividerField];
            reply[kSpeedStatus] = kSpeedSet;
        }
    }
    // The state as it was when the command arrived, before a cancel takes effect.
    reply[kEngineStateInStatus] = engine_;
    reply[kRequestedLengthLow] = static_cast<std::uint8_t>(requestedLength_ & 0xFF);
    reply[kRequestedLengthHigh] = static_cast<std::uint8_t>(requestedLength_ >> 8);
    reply[kTransferredLow] = static_cast<std::uint8_t>(transferredLength_ & 0xFF);
    reply[kTransferredHigh] = static_cast<std::uint8_t>(transferredLength_ >> 8);
    reply[kCurrentDivider] = divider_;
    reply[kAddressLow] = lastAddress_;
    reply[kSclLine] = clockHeldLow_ ? 0 : 1;
    reply[kSdaLine] = 1;
    if (cancelling) {
        engine_ = kEngineIdle;
        readData_.clear();
    }
    return reply;
}

// Runs one transfer on the bus and gives the engine state it ends in.
std::uint8_t SimMcp2221::Run(Transfer& transfer) {
    if (clockHeldLow_) {
        transfer.acknowledged = false;
        return kEngineAddressTimeout;
    }
    transfer.acknowledged = transfer.read ? bus_->Read(transfer.address7, transfer.bytes)
                                          : bus_->Write(transfer.address7, transfer.bytes);
    if (!transfer.acknowledged) {
        return kEngineAddressNack;
    }
    transferredLength_ = requestedLength_;
    return transfer.read ? kEngineReadComplete : kEngineIdle;
}

SimReport SimMcp2221::WriteData(std::span<const std::uint8_t, kReportPayloadSize> payload) {
    SimReport reply = Response(kI2cWriteData, kCompleted);
    reply[kEngineStateInReply] = engine_;
    const std::uint16_t length = RequestedLength(payload);
    // Transfers longer than one report continue in further reports; this chip is never asked for
    // one, so it does not take them.
    if (Busy() || length > kMaxDataPerReport) {
        reply[kResponseStatus] = kEngineBusy;
        return reply;
    }
    readData_.clear();  // a new transfer drops data an earlier read left unfetched
    requestedLength_ = length;
    transferredLength_ = 0;
    lastAddress_ = payload[kTargetAddress];
    Transfer transfer;
    transfer.address7 = Address7(payload[kTargetAddress]);
    transfer.bytes.assign(payload.begin() + kWriteData, payload.begin() + kWriteData + length);
    engine_ = Run(transfer);
    if (keepLog_) {
        transfers_.push_back(std::move(transfer));
    }
    return reply;
}

SimReport SimMcp2221::ReadData(std::span<const std::uint8_t, kReportPayloadSize> payload) {
    SimReport reply = Response(kI2cReadData, kCompleted);
    reply[kEngineStateInReply] = engine_;
    const std::uint16_t length = RequestedLength(payload);
    if (Busy() || length > kMaxDataPerReport) {
        reply[kResponseStatus] = kEngineBusy;
        return reply;
    }
    readData_.clear();
    requestedLength_ = length;
    transferredLength_ = 0;
    lastAddress_ = payload[kTargetAddress];
    Transfer transfer;
    transfer.read = true;
    transfer.address7 = Address7(payload[kTargetAddress]);
    transfer.bytes.assign(length, 0xFF);
    engine_ = Run(transfer);
    if (transfer.acknowledged) {
        readData_ = transfer.bytes;
    }
    if (keepLog_) {
        transfers_.push_back(std::move(transfer));
    }
    return reply;
}

SimReport SimMcp2221::GetData() {
    if (engine_ != kEngineReadComplete) {
        SimReport reply = Response(kGetI2cData, kReadError);
        reply[kEngineStateInData] = engine_;
        reply[kDataLength] = kNoValidData;
        return reply;
    }
    SimReport reply = Response(kGetI2cData, kCompleted);
    reply[kEngineStateInData] = engine_;
    reply[kDataLength] = static_cast<std::uint8_t>(readData_.size());
    std::copy(readData_.begin(), readData_.end(), reply.begin() + kData);
    readData_.clear();
    engine_ = kEngineIdle;
    return reply;
}

void SimMcp2221::StallEngine() {
    std::lock_guard lock(mutex_);
    engine_ = kEngineSendingAddress;
}

bool SimMcp2221::EngineStalled() const {
    std::lock_guard lock(mutex_);
    return engine_ == kEngineSendingAddress;
}

void SimMcp2221::HoldClockLow(bool hold) {
    std::lock_guard lock(mutex_);
    clockHeldLow_ = hold;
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

int SimMcp2221::Cancels() const {
    std::lock_guard lock(mutex_);
    return cancels_;
}

void SimMcp2221::KeepLog(bool keep) {
    std::lock_guard lock(mutex_);
    keepLog_ = keep;
    if (!keep) {
        reports_.clear();
        transfers_.clear();
    }
}

void SimMcp2221::ClearLog() {
    std::lock_guard lock(mutex_);
    reports_.clear();
    transfers_.clear();
}
