// The USB-I2C bridge commands of the channel: each I2C transaction becomes the short sequence of
// 64-byte command reports the bridge chip requires, with a fixed pause after each report so the
// chip has answered before the next report or before the reply-failed flag is examined. Each pause
// is a floor and goes through the channel's Pacer.
//
// Only five transactions exist: write, block write, read, write-then-read, and chip reset. Data
// longer than one report is not needed and not supported. The stop condition ends every transfer;
// no repeated start, no retry of a transfer. A transfer the chip still holds after a NACK or a
// time-out is cancelled so that the next transaction can run; any further recovery (a chip reset)
// is the caller's decision.
#include <algorithm>
#include <array>

#include "link/CCUsbHid.h"
#include "link/Mcp2221Protocol.h"

namespace {

using CommandReport = std::array<std::uint8_t, mcp2221::kCommandReportSize>;

std::uint8_t LowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t HighByte(int value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void PutSetSpeed(CommandReport& report) {
    report[mcp2221::kCommandCodeOffset] = mcp2221::kCmdStatusSetParameters;
    report[mcp2221::kStatusCancelOffset] = mcp2221::kNoCancel;
    report[mcp2221::kStatusSetSpeedOffset] = mcp2221::kSetSpeedRequest;
    report[mcp2221::kStatusSpeedDividerOffset] = mcp2221::kSpeedDivider100kHz;
}

void PutWriteHeader(CommandReport& report, int transferLength, std::uint8_t address,
                    std::uint8_t command) {
    report[mcp2221::kCommandCodeOffset] = mcp2221::kCmdI2cWriteData;
    report[mcp2221::kTransferLengthLowOffset] = LowByte(transferLength);
    report[mcp2221::kTransferLengthHighOffset] = HighByte(transferLength);
    report[mcp2221::kAddressOffset] = address;
    report[mcp2221::kPmbusCommandOffset] = command;
}

}  // namespace

// A report the channel could not send cannot have been answered, so the flag left by an earlier
// reply says nothing about this transaction: such a transaction fails with the write's reason. The
// remaining reports still go out, so the chip sees the same sequence either way. A reply whose
// status byte is not zero, or a transfer that did not end well, fails as kFailed.

// STATUS/SET PARAMETERS with the set-speed request, before every write. The chip refuses a new
// speed while its engine holds a transfer; that transfer is cancelled and the speed asked again.
LinkResult<> CCUsbHid::SetBridgeSpeed() {
    CommandReport report{};
    PutSetSpeed(report);
    LinkResult<> sent = Write(report.data(), mcp2221::kCommandReportSize);
    pacer_.Pause(mcp2221::kWritePause);
    const Reply reply = AwaitReply(sent.ok());
    if (sent && reply[mcp2221::kReplyCommandOffset] == mcp2221::kCmdStatusSetParameters &&
        reply[mcp2221::kStatusReplySpeedOffset] == mcp2221::kSpeedRefused) {
        CancelBridgeTransfer();
        sent = Write(report.data(), mcp2221::kCommandReportSize);
        pacer_.Pause(mcp2221::kWritePause);
    }
    return sent;
}

// A status query: kOk when the engine is idle, that is, the last transfer ended well. A transfer
// it still holds (failed, or never ending) is cancelled, and the answer is kFailed.
LinkResult<> CCUsbHid::BridgeEngineIdle(LinkResult<>& sent) {
    CommandReport report{};
    report[mcp2221::kCommandCodeOffset] = mcp2221::kCmdStatusSetParameters;
    sent = sent.And(Write(report.data(), mcp2221::kCommandReportSize));
    pacer_.Pause(mcp2221::kReadPause);
    const Reply reply = AwaitReply(sent.ok());
    if (!sent) {
        return sent;
    }
    if (reply[mcp2221::kReplyCommandOffset] != mcp2221::kCmdStatusSetParameters || ReplyFailed()) {
        return LinkStatus::kFailed;
    }
    if (reply[mcp2221::kStatusReplyEngineStateOffset] != mcp2221::kEngineIdle) {
        CancelBridgeTransfer();
        return LinkStatus::kFailed;
    }
    return {};
}

// The chip answers well within the pause, but the reply reaches the receive buffer through the
// reader thread, which a busy machine can hold up: a transfer is judged on its reply, never on a
// reply that has not arrived yet. A write clears the buffer, so a reply is there once its command
// byte is.
CCUsbHid::Reply CCUsbHid::AwaitReply(bool sent) {
    Reply reply = LatestReply();
    for (auto waited = std::chrono::milliseconds{0};
         sent && reply[mcp2221::kReplyCommandOffset] == 0 && !DeviceGone() &&
         waited < kLateReplyLimit;
         waited += kLateReplyStep) {
        pacer_.Pause(kLateReplyStep);
        reply = LatestReply();
    }
    return reply;
}

void CCUsbHid::CancelBridgeTransfer() {
    CommandReport report{};
    report[mcp2221::kCommandCodeOffset] = mcp2221::kCmdStatusSetParameters;
    report[mcp2221::kStatusCancelOffset] = mcp2221::kCancelTransfer;
    // A cancel that cannot go out leaves the engine as it was: the next transaction's own status
    // query finds that.
    static_cast<void>(Write(report.data(), mcp2221::kCommandReportSize));
    pacer_.Pause(mcp2221::kCancelPause);
}

LinkResult<> CCUsbHid::I2CWrite(std::uint8_t command, std::uint8_t address, int length,
                                const std::uint8_t* data, WriteCheck check) {
    const int dataLength = length - 1;
    if (length < 1 || dataLength > mcp2221::kMaxWriteData || (dataLength > 0 && data == nullptr)) {
        return LinkStatus::kFailed;
    }
    LinkResult<> sent = SetBridgeSpeed();

    CommandReport report{};
    PutWriteHeader(report, length, address, command);
    if (dataLength > 0) {
        std::copy_n(data, dataLength, report.begin() + mcp2221::kWriteDataOffset);
    }
    sent = sent.And(Write(report.data(), mcp2221::kCommandReportSize));
    pacer_.Pause(mcp2221::kWritePause);
    AwaitReply(sent.ok());
    if (!sent) {
        return sent;
    }
    if (ReplyFailed()) {
        return LinkStatus::kFailed;  // not taken
    }
    // Taken; whether the target acknowledged every byte shows in the engine state afterwards.
    if (check == WriteCheck::kTakenOnly) {
        return {};
    }
    return BridgeEngineIdle(sent);
}

LinkResult<> CCUsbHid::I2CBlockWrite(std::uint8_t command, std::uint8_t address, int count,
                                     const std::uint8_t* data) {
    if (count < 0 || count > mcp2221::kMaxBlockData || (count > 0 && data == nullptr)) {
        return LinkStatus::kFailed;
    }
    LinkResult<> sent = SetBridgeSpeed();

    // Command byte, byte count and the data: the transfer length counts all of them.
    CommandReport report{};
    PutWriteHeader(report, count + 2, address, command);
    report[mcp2221::kBlockCountOffset] = static_cast<std::uint8_t>(count);
    if (count > 0) {
        std::copy_n(data, count, report.begin() + mcp2221::kBlockDataOffset);
    }
    sent = sent.And(Write(report.data(), mcp2221::kCommandReportSize));
    pacer_.Pause(mcp2221::kWritePause);
    AwaitReply(sent.ok());
    if (!sent) {
        return sent;
    }
    if (ReplyFailed()) {
        return LinkStatus::kFailed;
    }
    return BridgeEngineIdle(sent);
}

LinkResult<> CCUsbHid::I2CRead(std::uint8_t address, int length, std::uint8_t* destination) {
    if (length < 1 || length > 0xFFFF || destination == nullptr) {
        return LinkStatus::kFailed;
    }
    // Status query, no speed change: the transfer before this read (in a write-then-read, its
    // write half) must have ended well.
    LinkResult<> sent;
    if (const LinkResult<> idle = BridgeEngineIdle(sent); sent && !idle) {
        return idle;
    }

    CommandReport report{};
    report[mcp2221::kCommandCodeOffset] = mcp2221::kCmdI2cReadData;
    report[mcp2221::kTransferLengthLowOffset] = LowByte(length);
    report[mcp2221::kTransferLengthHighOffset] = HighByte(length);
    report[mcp2221::kAddressOffset] = address;
    report[mcp2221::kReadFillerOffset] = mcp2221::kReadFiller;
    sent = sent.And(Write(report.data(), mcp2221::kCommandReportSize));
    pacer_.Pause(mcp2221::kReadPause);

    report[mcp2221::kCommandCodeOffset] = mcp2221::kCmdGetI2cData;
    report[mcp2221::kTransferLengthLowOffset] = 0x00;
    report[mcp2221::kTransferLengthHighOffset] = 0x00;
    report[mcp2221::kAddressOffset] = 0x00;
    report[mcp2221::kReadFillerOffset] = mcp2221::kReadFiller;
    sent = sent.And(Write(report.data(), mcp2221::kCommandReportSize));
    pacer_.Pause(mcp2221::kReadPause);
    AwaitReply(sent.ok());

    if (!sent) {
        return sent;  // the destination keeps what it held
    }
    if (ReplyFailed()) {
        // The target did not answer, or the engine was busy: free it for what comes next.
        CancelBridgeTransfer();
        return LinkStatus::kFailed;
    }
    const Capture data = CaptureBuffer();
    std::copy_n(data.begin(), std::min(length, mcp2221::kMaxReadData), destination);
    return {};
}

LinkResult<> CCUsbHid::I2CWriteRead(std::uint8_t command, std::uint8_t address, int writeLength,
                                    const std::uint8_t* writeData, int readLength,
                                    std::uint8_t* destination) {
    // Two transactions, each with its own stop; a write the chip did not take sends no read
    // reports, and a write it took but that failed ends the read at its opening status query.
    if (const LinkResult<> written =
            I2CWrite(command, address, writeLength, writeData, WriteCheck::kTakenOnly);
        !written) {
        return written;
    }
    return I2CRead(address, readLength, destination);
}

LinkResult<> CCUsbHid::ResetBridge() {
    // The chip drops off the bus at once and does not answer; nothing waits for it to come back.
    CommandReport report{};
    report[mcp2221::kCommandCodeOffset] = mcp2221::kCmdResetChip;
    report[1] = mcp2221::kResetKey1;
    report[2] = mcp2221::kResetKey2;
    report[3] = mcp2221::kResetKey3;
    return Write(report.data(), mcp2221::kCommandReportSize);
}
