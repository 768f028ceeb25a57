// The bridged unit's firmware upload as the client speaks it: the boot-area commands, their reply
// layouts, the frame the unit takes for each data record, the head record's fields and the fixed
// waits the unit needs. No PEC travels with any of these transactions.
#pragma once

#include <chrono>
#include <cstdint>

namespace upgrade {

inline constexpr std::uint8_t kAddressByte = 0xB0;  // 7-bit address 0x58, write form

// Command codes.
inline constexpr std::uint8_t kCmdBootControl = 0xD6;  // write: jump or leave; read: boot state
inline constexpr std::uint8_t kCmdFrameHalf = 0xD7;    // block write of half a frame
inline constexpr std::uint8_t kCmdStatus = 0xD8;       // device status, then FWUPLOAD_STATUS
inline constexpr std::uint8_t kCmdMfrModel = 0x9A;

// Boot control argument (written after 0xD6).
inline constexpr std::uint8_t kBootJump = 0x01;
inline constexpr std::uint8_t kBootLeave = 0x00;
inline constexpr int kBootControlWriteLength = 2;  // command and argument
inline constexpr int kCommandWriteLength = 1;      // a read's command byte alone

// Read lengths and reply layouts.
inline constexpr int kBootStateReadLength = 33;  // the bridge keeps 32 of them
inline constexpr int kDeviceStatusReadLength = 32;
inline constexpr int kModelReadLength = 32;
inline constexpr int kUploadStatusReadLength = 2;
inline constexpr int kReplyBufferSize = 32;  // one bridge read delivers at most this many bytes

inline constexpr int kBootStateOffset = 0;
inline constexpr std::uint8_t kBootStateInBootArea = 1;
inline constexpr std::uint8_t kBootStateJumpFailed = 0;

inline constexpr int kDeviceStatusOffset = 0;
inline constexpr std::uint8_t kDeviceStatusOk = 0x00;

inline constexpr int kModelCountOffset = 0;
inline constexpr int kModelNameOffset = 1;
inline constexpr int kMaxModelNameLength = kReplyBufferSize - kModelNameOffset;  // 31

// FWUPLOAD_STATUS: a word, low byte first; only the low nibble of the low byte means anything.
inline constexpr int kUploadStatusLowOffset = 0;
inline constexpr int kUploadStatusHighOffset = 1;
inline constexpr std::uint8_t kUploadStatusMask = 0x0F;
inline constexpr std::uint8_t kUploadFrameWritten = 2;
inline constexpr std::uint8_t kUploadComplete = 1;

// Frames: one per data record, sent as two block writes of 16 bytes.
inline constexpr int kFrameSize = 32;
inline constexpr int kFrameHalfSize = 16;
inline constexpr int kFrameBufferSize = 64;  // a record of more data does not fit
inline constexpr std::uint8_t kDataRecordType = 0x00;
inline constexpr std::uint8_t kEndOfFileRecordType = 0x01;
inline constexpr std::uint8_t kLastKnownRecordType = 0x05;  // start linear address

// Head record: the first data record names the package kind and the model.
inline constexpr int kHeadPackageKindOffset = 4;
inline constexpr int kHeadModelOffset = 10;
inline constexpr int kHeadModelLength = 13;
inline constexpr std::uint8_t kHeadModelPadding = 0x00;
inline constexpr std::uint8_t kPackagePrimary = 1;
inline constexpr std::uint8_t kPackageSecondary = 2;
inline constexpr std::uint8_t kPackageBoth = 3;

// Waits the unit needs, on top of the bridge's own pacing.
inline constexpr std::chrono::milliseconds kAfterBootJump{1000};
inline constexpr std::chrono::milliseconds kBetweenHeadHalves{60};
inline constexpr std::chrono::milliseconds kAfterFirstFrame{15000};  // the unit erases its flash
inline constexpr std::chrono::milliseconds kBetweenSecondHalves{60};
inline constexpr std::chrono::milliseconds kAfterSecondFrame{100};
inline constexpr std::chrono::milliseconds kStreamYield{0};
inline constexpr std::chrono::milliseconds kBeforeFinalStatus{1000};
// The long wait is taken in steps of this length so the user sees it count down.
inline constexpr std::chrono::milliseconds kCountdownStep{1000};

}  // namespace upgrade
