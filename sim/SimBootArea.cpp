/*
 * Plays the boot area's side of each bus transfer. Write takes the command byte and, under the
 * mutex, either handles boot control, sets which reply the next Read gives, or collects frame
 * halves until a whole frame is built. Read then answers from that reply pointer. Returning
 * nullopt hands the transfer to the application. The knob setters and the getters that tests use
 * lock the same mutex, while the frame hook runs only after the lock is released.
 */
#include "sim/SimBootArea.h"

#include <algorithm>

namespace {

std::uint8_t Low(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}
std::uint8_t High(std::uint16_t word) {
    return static_cast<std::uint8_t>(word >> 8);
}

}  // namespace

SimBootArea::SimBootArea(std::string model) : model_(std::move(model)) {}

std::optional<bool> SimBootArea::Write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const std::uint8_t command = bytes[0];
    const auto data = bytes.subspan(1);
    int completedFrame = 0;
    std::function<void(int)> hook;
    {
        std::lock_guard lock(mutex_);
        // Boot control is checked before the active test, so a jump request and a boot state read
        // both work while the application is running.
        if (command == kCmdBootControl) {
            // Boot control is answered by the application and by the boot area alike.
            return BootControl(data);
        }
        if (!active_) {
            pointer_ = Pointer::kNone;  // the application answers the next read
            return std::nullopt;
        }
        switch (command) {
            case kCmdStatus:
                pointer_ = Pointer::kStatus;
                // A pointer write carries no data; if extra bytes come, the pointer still moves
                // but the write is refused.
                return data.empty();
            case kCmdModel:
                pointer_ = Pointer::kModel;
                return data.empty();
            case kCmdFrameHalf:
                if (!TakeFrameHalf(data, completedFrame)) {
                    return false;
                }
                // The hook is copied under the lock and called after the lock is released. A hook
                // that calls back into this object, such as PowerCycle, would otherwise deadlock
                // on the non-recursive mutex.
                hook = frameHook_;
                break;
            default:
                pointer_ = Pointer::kNone;
                return false;  // the application's commands are not answered here
        }
    }
    // completedFrame stays 0 after the first half of a pair, so the hook fires once per whole
    // frame.
    if (completedFrame > 0 && hook) {
        hook(completedFrame);
    }
    return true;
}

// Runs with the caller's lock held. A jump takes its state from the jumpResult_ knob and is active
// only if that state is kStateInBootArea. It also drops any half frame and restarts the frame
// count, so each upload's status sequence starts over, while frames_ keeps every frame across
// uploads.
bool SimBootArea::BootControl(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        pointer_ = Pointer::kBootState;
        return true;
    }
    if (data.size() != 1) {
        return false;
    }
    if (data[0] == kArgumentJump) {
        ++jumps_;
        state_ = jumpResult_;
        active_ = state_ == kStateInBootArea;
        half_.clear();
        framesThisUpload_ = 0;
        return true;
    }
    if (data[0] == kArgumentLeave) {
        ++leaves_;
        active_ = false;
        state_ = kStateJumpFailed;
        return true;
    }
    return false;
}

// A valid half is 17 bytes: the count 16, then 16 data bytes. Two such halves make half_ 32 bytes
// long, which becomes one frame; a third half starts the next frame.
bool SimBootArea::TakeFrameHalf(std::span<const std::uint8_t> data, int& completedFrame) {
    // SMBus block write: a byte count, then exactly that many bytes.
    if (data.empty() || data[0] != kHalfSize || data.size() != kHalfSize + 1u) {
        return false;
    }
    half_.insert(half_.end(), data.begin() + 1, data.end());
    if (half_.size() == kFrameSize) {
        Frame frame;
        std::copy(half_.begin(), half_.end(), frame.begin());
        frames_.push_back(frame);
        half_.clear();
        completedFrame = ++framesThisUpload_;
    }
    return true;
}

// Read calls this only once a frame has arrived. Frame 1 gives the after-first status, frame 2 the
// after-second status, and any higher count gives the end status. Every read that reports complete
// adds one to completed_.
std::uint16_t SimBootArea::UploadStatus() {
    if (framesThisUpload_ == 1) {
        return failAfterFirst_.value_or(kStatusFrameWritten);
    }
    if (framesThisUpload_ == 2) {
        return failAfterSecond_.value_or(kStatusFrameWritten);
    }
    const std::uint16_t status = failAtEnd_.value_or(kStatusComplete);
    if (status == kStatusComplete) {
        ++completed_;
    }
    return status;
}

std::optional<bool> SimBootArea::Read(std::span<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // While the application runs, only a boot state pointer set by a 0xD6 write is answered here.
    if (!active_ && pointer_ != Pointer::kBootState) {
        return std::nullopt;
    }
    // The buffer is prefilled with the idle byte, so bytes beyond a short reply read as 0xFF; a
    // reply longer than the buffer is cut off.
    std::fill(bytes.begin(), bytes.end(), kIdleBusByte);
    std::vector<std::uint8_t> reply;
    switch (pointer_) {
        case Pointer::kBootState:
            reply = {state_};
            break;
        case Pointer::kStatus:
            if (framesThisUpload_ == 0) {
                reply = {deviceStatus_};
            } else {
                const std::uint16_t status = UploadStatus();
                // Low byte first: 0x0002 goes out as 02 00.
                reply = {Low(status), High(status)};
            }
            break;
        case Pointer::kModel:
            // The count byte is the name's length cast to 8 bits; a 5-character name gives 05
            // followed by its five characters.
            reply.push_back(static_cast<std::uint8_t>(model_.size()));
            reply.insert(reply.end(), model_.begin(), model_.end());
            break;
        case Pointer::kNone:
            break;
    }
    std::copy_n(reply.begin(), std::min(reply.size(), bytes.size()), bytes.begin());
    return true;
}

bool SimBootArea::Active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

// Recorded frames, counters and injected statuses survive a power cycle; only the session state is
// reset.
void SimBootArea::PowerCycle() {
    std::lock_guard lock(mutex_);
    active_ = false;
    state_ = kStateJumpFailed;
    pointer_ = Pointer::kNone;
    half_.clear();
    framesThisUpload_ = 0;
}

void SimBootArea::SetJumpResult(std::uint8_t state) {
    std::lock_guard lock(mutex_);
    jumpResult_ = state;
}

void SimBootArea::SetDeviceStatus(std::uint8_t status) {
    std::lock_guard lock(mutex_);
    deviceStatus_ = status;
}

void SimBootArea::SetModel(const std::string& model) {
    std::lock_guard lock(mutex_);
    model_ = model;
}

void SimBootArea::FailUploadStatus(StatusStage stage, std::uint16_t status) {
    std::lock_guard lock(mutex_);
    switch (stage) {
        case StatusStage::kAfterFirstFrame:
            failAfterFirst_ = status;
            break;
        case StatusStage::kAfterSecondFrame:
            failAfterSecond_ = status;
            break;
        case StatusStage::kAtEnd:
            failAtEnd_ = status;
            break;
    }
}

void SimBootArea::SetFrameHook(std::function<void(int)> hook) {
    std::lock_guard lock(mutex_);
    frameHook_ = std::move(hook);
}

std::vector<SimBootArea::Frame> SimBootArea::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

int SimBootArea::Jumps() const {
    std::lock_guard lock(mutex_);
    return jumps_;
}

int SimBootArea::Leaves() const {
    std::lock_guard lock(mutex_);
    return leaves_;
}

int SimBootArea::CompletedUploads() const {
    std::lock_guard lock(mutex_);
    return completed_;
}
