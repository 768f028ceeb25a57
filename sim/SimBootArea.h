// The simulated power supply's boot area: the part of the unit that takes a new firmware image.
//
// Written from the unit's upload rules: command 0xD6 with argument 0x01 jumps into the boot area
// and with 0x00 leaves it for the application; a read of 0xD6 gives the boot state (1 in the boot
// area, 0 jump failed, anything else no device information). In the boot area, a read of 0xD8 gives
// the device status (one byte, 0x00 healthy) until the first frame arrives and FWUPLOAD_STATUS
// after it (a word, low byte first: 0x0002 frame written, 0x0001 upload complete); 0x9A gives the
// model as a byte count and the name, without a PEC; 0xD7 block writes of 16 bytes arrive in pairs,
// each pair one 32-byte frame. The boot area cannot know the image's length: a status read after
// frames beyond the first two ends the upload. While in the boot area the supply answers nothing
// else.
//
// It records every frame it assembled, in order, so that a test can compare them with the image.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

class SimBootArea {
  public:
    static constexpr int kFrameSize = 32;
    using Frame = std::array<std::uint8_t, kFrameSize>;

    // Boot state the unit answers after a jump request.
    static constexpr std::uint8_t kStateInBootArea = 0x01;
    static constexpr std::uint8_t kStateJumpFailed = 0x00;
    static constexpr std::uint8_t kStateNoDeviceInformation = 0x02;

    // Where an injected upload status error shows.
    enum class StatusStage { kAfterFirstFrame, kAfterSecondFrame, kAtEnd };

    explicit SimBootArea(std::string model = "ZR5PA");

    // Hooks for the supply: a transfer the boot area takes gives its acknowledgement; nothing when
    // the application is to answer it.
    std::optional<bool> Write(std::span<const std::uint8_t> bytes);
    std::optional<bool> Read(std::span<std::uint8_t> bytes);

    bool Active() const;
    // The supply is switched off and on again: the application runs.
    void PowerCycle();

    // Knobs.
    void SetJumpResult(std::uint8_t state);     // the boot state a jump request leaves
    void SetDeviceStatus(std::uint8_t status);  // 0x00 healthy
    void SetModel(const std::string& model);
    // The status word (low byte first on the bus) reported at that stage instead of the good one.
    void FailUploadStatus(StatusStage stage, std::uint16_t status);
    // Called after each assembled frame with its 1-based number, outside the supply's locks but
    // inside the bridge's transfer (so not to call into the bridge); a test pulls the plug, takes
    // the supply off its bus or silences the replies from here.
    void SetFrameHook(std::function<void(int)> hook);

    // What the boot area saw.
    std::vector<Frame> Frames() const;
    int Jumps() const;
    int Leaves() const;
    int CompletedUploads() const;

  private:
    enum class Pointer { kNone, kBootState, kStatus, kModel };

    static constexpr std::uint8_t kCmdBootControl = 0xD6;
    static constexpr std::uint8_t kCmdFrameHalf = 0xD7;
    static constexpr std::uint8_t kCmdStatus = 0xD8;
    static constexpr std::uint8_t kCmdModel = 0x9A;
    static constexpr std::uint8_t kArgumentJump = 0x01;
    static constexpr std::uint8_t kArgumentLeave = 0x00;
    static constexpr int kHalfSize = 16;
    static constexpr std::uint8_t kDeviceHealthy = 0x00;
    static constexpr std::uint16_t kStatusFrameWritten = 0x0002;
    static constexpr std::uint16_t kStatusComplete = 0x0001;
    static constexpr std::uint8_t kIdleBusByte = 0xFF;

    // The boot control command (jump, leave, or a pointer to the boot state); under the lock.
    bool BootControl(std::span<const std::uint8_t> data);
    bool TakeFrameHalf(std::span<const std::uint8_t> data, int& completedFrame);
    std::uint16_t UploadStatus();

    mutable std::mutex mutex_;
    std::string model_;
    bool active_ = false;
    std::uint8_t state_ = kStateJumpFailed;
    std::uint8_t jumpResult_ = kStateInBootArea;
    std::uint8_t deviceStatus_ = kDeviceHealthy;
    std::optional<std::uint16_t> failAfterFirst_;
    std::optional<std::uint16_t> failAfterSecond_;
    std::optional<std::uint16_t> failAtEnd_;
    Pointer pointer_ = Pointer::kNone;
    std::vector<std::uint8_t> half_;
    std::vector<Frame> frames_;
    int framesThisUpload_ = 0;
    int jumps_ = 0;
    int leaves_ = 0;
    int completed_ = 0;
    std::function<void(int)> frameHook_;
};
