// The HID report channel: the program's only path to a unit. It finds a HID interface by vendor and
// product, writes fixed 65-byte output reports and keeps one read outstanding on a thread of its
// own. It frames nothing, with one exception: it recognises the bridge's GET I2C DATA reply and
// keeps its 32 data bytes (the capture buffer), and flags every reply whose status byte is not
// zero.
//
// Upper layers use it in one pattern: write a report, pause, then look at the receive buffer
// (direct unit) or at the capture buffer and the reply-failed flag (bridge commands).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/HidTransport.h"
#include "link/Mcp2221Protocol.h"
#include "link/Pacer.h"

class CCUsbHid {
  public:
    static constexpr int kReceiveBufferSize = 1024;
    static constexpr int kSendBufferSize = 1025;
    static constexpr int kCaptureSize = mcp2221::kMaxReadData;
    static constexpr int kMaxPayload = 1024;  // longest payload write accepts; only 64 go out

    // The bridge's reply layout as it sits in an input report, behind the report id.
    static constexpr int kReplyCommandOffset = kReportPayloadOffset + mcp2221::kReplyCommandOffset;
    static constexpr int kReplyStatusOffset = kReportPayloadOffset + mcp2221::kReplyStatusOffset;
    static constexpr int kCaptureOffset = kReportPayloadOffset + mcp2221::kReplyDataOffset;
    static constexpr std::uint8_t kGetI2cDataCode = mcp2221::kCmdGetI2cData;

    static constexpr std::chrono::milliseconds kReplyWait{20};  // read reply waits this long
    // A bridge reply not yet taken after its pause is looked for again this often, up to the
    // limit: the chip has answered, but the reader thread may be held up on a busy machine.
    static constexpr std::chrono::milliseconds kLateReplyStep{1};
    static constexpr std::chrono::milliseconds kLateReplyLimit{200};

    using Reply = std::array<std::uint8_t, kReportPayloadSize>;
    using Capture = std::array<std::uint8_t, kCaptureSize>;

    CCUsbHid(HidTransport& transport, Pacer& pacer);
    virtual ~CCUsbHid();
    CCUsbHid(const CCUsbHid&) = delete;
    CCUsbHid& operator=(const CCUsbHid&) = delete;

    // Opens the first present interface, in the system's order, that has these identifiers and can
    // be opened. A failed open leaves the channel marked closed but keeps the previous handle.
    LinkResult<> Open(std::uint16_t vendorId, std::uint16_t productId);
    // True when the last open found a device; says nothing about whether it is still plugged in.
    bool IsOpen() const { return closed_.load() == 0; }
    // Sends `length` payload bytes (1..1024) as one report. Refused when closed, without a handle
    // or while another write is under way. Clears the receive buffer before sending.
    LinkResult<> Write(const std::uint8_t* payload, int length);
    // Waits 20 ms, then returns the receive buffer after the report id.
    Reply ReadReply();
    // The receive buffer after the report id as it is now: the latest reply, or zeros when none
    // came since the last write.
    Reply LatestReply() const;
    // Releases the device handle; the closed flag keeps its value.
    void Close();
    // Refuses every write from now until the next successful open, so that a caller in the middle
    // of a long exchange gives up between reports; a write under way finishes. Any thread.
    void StopWrites() { writesStopped_.store(true); }

    // True once a read on the held handle failed as if the device were gone (it went away, or the
    // handle went stale through a suspend or a USB reset); false again after the next open.
    bool DeviceGone() const { return deviceGone_.load(); }

    bool ReplyFailed() const { return replyFailed_.load() != 0; }
    Capture CaptureBuffer() const;
    std::string DevicePath() const;

    // Bridge commands (one I2C transaction each, paced for the bridge chip).
    //
    // The chip's answer to a write or read command only says it took the command; a NACK or a
    // time-out shows afterwards in its status, and leaves its engine holding the failed transfer
    // until it is cancelled. So every transaction that finds the engine held cancels the transfer
    // first, and a write learns how its transfer ended from one more status query, unless the
    // caller leaves that to what follows (the read half of a write-then-read checks it anyway).
    enum class WriteCheck { kTransferEnded, kTakenOnly };
    LinkResult<> I2CWrite(std::uint8_t command, std::uint8_t address, int length,
                          const std::uint8_t* data, WriteCheck check = WriteCheck::kTransferEnded);
    LinkResult<> I2CBlockWrite(std::uint8_t command, std::uint8_t address, int count,
                               const std::uint8_t* data);
    LinkResult<> I2CRead(std::uint8_t address, int length, std::uint8_t* destination);
    LinkResult<> I2CWriteRead(std::uint8_t command, std::uint8_t address, int writeLength,
                              const std::uint8_t* writeData, int readLength,
                              std::uint8_t* destination);
    LinkResult<> ResetBridge();

    Pacer& pacer() { return pacer_; }

  private:
    static constexpr std::chrono::milliseconds kReaderPoll{50};  // bounds a stop or handle swap
    // Bridge steps shared by the transactions.
    LinkResult<> SetBridgeSpeed();
    // A status query; `sent` takes the query's own write result.
    LinkResult<> BridgeEngineIdle(LinkResult<>& sent);
    // The reply to the report just sent, once the reader has taken it; zeros when none came.
    Reply AwaitReply(bool sent);
    void CancelBridgeTransfer();
    void ReaderLoop(std::stop_token stop);
    void TakeReport(const std::array<std::uint8_t, kReportSize>& report, int length);
    // The handle for one write, marked as in use until EndWrite; null without a handle.
    std::shared_ptr<HidDevice> TakeHandleForWrite();
    void EndWrite();
    // Drops the handle and waits until neither the reader nor a write uses it, so it is really
    // closed.
    void ReleaseHandle();

    HidTransport& transport_;
    Pacer& pacer_;

    const int reportId_ = 0;
    std::atomic<int> replyFailed_{0};
    std::atomic<int> writeBusy_{0};
    std::atomic<int> closed_{1};
    std::atomic<bool> writesStopped_{false};
    std::atomic<bool> deviceGone_{false};

    // Written by the reader, cleared by the writer, read by the reply reader.
    mutable std::mutex bufferMutex_;
    std::array<std::uint8_t, kReceiveBufferSize> receive_{};
    Capture capture_{};

    // Touched only inside a write, which the busy flag makes exclusive.
    std::array<std::uint8_t, kSendBufferSize> send_{};

    // The device handle is shared with the reader: a handle that is replaced or released while a
    // read is under way is closed only when that read returns.
    mutable std::mutex handleMutex_;
    std::condition_variable_any handleChanged_;
    std::shared_ptr<HidDevice> handle_;
    std::uint64_t handleGeneration_ = 0;
    bool readerReading_ = false;  // the reader holds a handle inside a read
    bool writerWriting_ = false;  // a write holds a handle
    std::string devicePath_;
    std::string handlePath_;  // path of the held handle

    std::jthread reader_;  // last member: stops and joins before the rest goes away
};
