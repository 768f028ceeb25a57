#include "link/CCUsbHid.h"

#include <algorithm>
#include <cstring>

CCUsbHid::CCUsbHid(HidTransport& transport, Pacer& pacer)
    : transport_(transport),
      pacer_(pacer),
      reader_([this](std::stop_token st) { ReaderLoop(st); }) {}

CCUsbHid::~CCUsbHid() {
    reader_.request_stop();
    handleChanged_.notify_all();
    if (reader_.joinable()) {
        reader_.join();
    }
}

LinkResult<> CCUsbHid::Open(std::uint16_t vendorId, std::uint16_t productId) {
    closed_.store(1);
    const auto interfaces = transport_.Enumerate(vendorId, productId);
    HidStatus failure = HidStatus::kNotFound;
    for (const auto& info : interfaces) {
        bool ours = false;
        {
            std::lock_guard lock(handleMutex_);
            devicePath_ = info.path;
            ours = info.path == handlePath_;
        }
        if (ours) {
            ReleaseHandle();  // the unit is claimed by our own old handle: let go of it first
        }
        LinkResult<std::unique_ptr<HidDevice>> opened = transport_.Open(info.path);
        if (!opened) {
            failure = opened.status();  // unopenable interfaces are skipped, not fatal
            continue;
        }
        {
            std::unique_lock lock(handleMutex_);
            // A write under way finishes on the handle it started with, before it is replaced.
            handleChanged_.wait(lock, [this] { return !writerWriting_; });
            handle_ = std::move(opened).value();  // the old one closes once no read holds it
            handlePath_ = info.path;
            ++handleGeneration_;
            closed_.store(0);
            writesStopped_.store(false);
            deviceGone_.store(false);
        }
        handleChanged_.notify_all();
        return {};
    }
    return failure;
}

LinkResult<> CCUsbHid::Write(const std::uint8_t* payload, int length) {
    if (length < 1 || length > kMaxPayload || payload == nullptr || writesStopped_.load()) {
        return LinkStatus::kFailed;
    }
    if (closed_.load() != 0) {
        return LinkStatus::kNotFound;
    }
    if (writeBusy_.exchange(1) != 0) {
        return LinkStatus::kBusy;  // another write is under way; it owns the send buffer
    }
    std::shared_ptr<HidDevice> device = TakeHandleForWrite();
    if (!device) {
        writeBusy_.store(0);
        return LinkStatus::kNotFound;
    }
    send_[kReportIdOffset] = static_cast<std::uint8_t>(reportId_ & 0xFF);
    std::memcpy(send_.data() + kReportPayloadOffset, payload, static_cast<std::size_t>(length));
    {
        // A reply read after this write is then known to be fresh.
        std::lock_guard lock(bufferMutex_);
        receive_.fill(0);
    }
    std::span<const std::uint8_t, kReportSize> report(send_.data(), kReportSize);
    // The write returns once the report has gone out: the moment a pending write completes,
    // which needs no settling pause of its own (the callers pace their exchanges).
    const LinkResult<> sent = device->Write(report);
    device.reset();
    EndWrite();
    writeBusy_.store(0);
    return sent;
}

std::shared_ptr<HidDevice> CCUsbHid::TakeHandleForWrite() {
    std::lock_guard lock(handleMutex_);
    if (handle_ != nullptr) {
        writerWriting_ = true;  // from here a release waits until the write is over
    }
    return handle_;
}

void CCUsbHid::EndWrite() {
    {
        std::lock_guard lock(handleMutex_);
        writerWriting_ = false;
    }
    handleChanged_.notify_all();
}

CCUsbHid::Reply CCUsbHid::ReadReply() {
    pacer_.Pause(kReplyWait);
    Reply reply;
    std::lock_guard lock(bufferMutex_);
    std::copy_n(receive_.begin() + kReportPayloadOffset, reply.size(), reply.begin());
    return reply;
}

CCUsbHid::Reply CCUsbHid::LatestReply() const {
    Reply reply;
    std::lock_guard lock(bufferMutex_);
    std::copy_n(receive_.begin() + 1, reply.size(), reply.begin());
    return reply;
}

void CCUsbHid::Close() {
    ReleaseHandle();
}

void CCUsbHid::ReleaseHandle() {
    std::shared_ptr<HidDevice> released;
    {
        std::unique_lock lock(handleMutex_);
        released = std::move(handle_);
        handlePath_.clear();
        ++handleGeneration_;
        handleChanged_.notify_all();
        // A read under way holds the handle for at most one reader poll; a write under way for at
        // most the backend's write time-out. Until both let go the unit is still claimed.
        handleChanged_.wait(lock, [this] { return !readerReading_ && !writerWriting_; });
    }
}

CCUsbHid::Capture CCUsbHid::CaptureBuffer() const {
    std::lock_guard lock(bufferMutex_);
    return capture_;
}

std::string CCUsbHid::DevicePath() const {
    std::lock_guard lock(handleMutex_);
    return devicePath_;
}

void CCUsbHid::TakeReport(const std::array<std::uint8_t, kReportSize>& report, int length) {
    std::lock_guard lock(bufferMutex_);
    std::fill(receive_.begin(), receive_.begin() + kReportSize, 0);
    std::copy_n(report.begin(), kReportPayloadOffset + length, receive_.begin());
    const bool ok = receive_[kReplyStatusOffset] == mcp2221::kStatusOk;
    replyFailed_.store(ok ? 0 : 1);
    if (ok && receive_[kReplyCommandOffset] == kGetI2cDataCode) {
        std::copy_n(receive_.begin() + kCaptureOffset, kCaptureSize, capture_.begin());
    }
}

void CCUsbHid::ReaderLoop(std::stop_token stop) {
    std::array<std::uint8_t, kReportSize> report{};
    while (!stop.stop_requested()) {
        std::shared_ptr<HidDevice> device;
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(handleMutex_);
            // Idle while closed or without a handle; an open wakes us.
            if (!handleChanged_.wait(
                    lock, stop, [this] { return closed_.load() == 0 && handle_ != nullptr; })) {
                return;
            }
            device = handle_;
            generation = handleGeneration_;
            readerReading_ = true;
        }
        report.fill(0);
        report[kReportIdOffset] = static_cast<std::uint8_t>(reportId_ & 0xFF);
        std::span<std::uint8_t, kReportPayloadSize> payload(report.data() + kReportPayloadOffset,
                                                            kReportPayloadSize);
        const LinkResult<int> read = device->Read(payload, kReaderPoll);
        device.reset();
        {
            std::lock_guard lock(handleMutex_);
            readerReading_ = false;
        }
        handleChanged_.notify_all();
        if (read && read.value() > 0) {
            TakeReport(report, std::min(read.value(), kReportPayloadSize));
        } else if (!read) {
            // The device failed or went away: wait for the next open (or close) instead of
            // spinning.
            std::unique_lock lock(handleMutex_);
            if (generation == handleGeneration_) {
                deviceGone_.store(true);
            }
            handleChanged_.wait(lock, stop, [&] { return handleGeneration_ != generation; });
        }
    }
}
