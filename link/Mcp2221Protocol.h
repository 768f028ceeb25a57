// The USB-I2C bridge chip's HID command set, as far as this program uses it: the bridge commands
// of the channel. Offsets count within the 64-byte command report (the channel puts the report id
// in front) and within the 64-byte reply.
#pragma once

#include <chrono>
#include <cstdint>

namespace mcp2221 {

inline constexpr std::uint16_t kVendorId = 0x04D8;
inline constexpr std::uint16_t kProductId = 0x00DD;

inline constexpr int kCommandReportSize = 64;

// Command codes (byte 0 of a command report, echoed in byte 0 of its reply).
inline constexpr int kCommandCodeOffset = 0;
inline constexpr std::uint8_t kCmdStatusSetParameters = 0x10;
inline constexpr std::uint8_t kCmdI2cWriteData = 0x90;
inline constexpr std::uint8_t kCmdI2cReadData = 0x91;
inline constexpr std::uint8_t kCmdGetI2cData = 0x40;
inline constexpr std::uint8_t kCmdResetChip = 0x70;

// STATUS/SET PARAMETERS.
inline constexpr int kStatusCancelOffset = 2;
inline constexpr std::uint8_t kNoCancel = 0x00;
inline constexpr std::uint8_t kCancelTransfer = 0x10;  // ends the engine's transfer, frees the bus
inline constexpr int kStatusSetSpeedOffset = 3;
inline constexpr std::uint8_t kSetSpeedRequest = 0x20;
inline constexpr int kStatusSpeedDividerOffset = 4;
inline constexpr std::uint8_t kSpeedDivider100kHz = 0x75;  // 12 MHz / (117 + 3)

// I2C WRITE DATA / I2C READ DATA.
inline constexpr int kTransferLengthLowOffset = 1;
inline constexpr int kTransferLengthHighOffset = 2;
inline constexpr int kAddressOffset = 3;
inline constexpr int kPmbusCommandOffset = 4;  // write: first byte on the bus after the address
inline constexpr int kWriteDataOffset = 5;
inline constexpr int kBlockCountOffset = 5;
inline constexpr int kBlockDataOffset = 6;
inline constexpr int kReadFillerOffset = 4;  // read and GET I2C DATA carry 0x75 here
inline constexpr std::uint8_t kReadFiller = 0x75;
inline constexpr int kMaxWriteData = 59;
inline constexpr int kMaxBlockData = 58;

// RESET CHIP: the three key bytes that follow the command code.
inline constexpr std::uint8_t kResetKey1 = 0xAB;
inline constexpr std::uint8_t kResetKey2 = 0xCD;
inline constexpr std::uint8_t kResetKey3 = 0xEF;

// Reply layout.
inline constexpr int kReplyCommandOffset = 0;
inline constexpr int kReplyStatusOffset = 1;
inline constexpr std::uint8_t kStatusOk = 0x00;
inline constexpr std::uint8_t kStatusNotCompleted = 0x01;  // the I2C engine is busy: not taken
inline constexpr std::uint8_t kStatusNoReadData = 0x41;    // GET I2C DATA: the engine has nothing
inline constexpr int kReplyI2cStateOffset = 2;             // GET I2C DATA: engine state
inline constexpr int kReplyDataLengthOffset = 3;           // GET I2C DATA: bytes that follow
inline constexpr int kReplyDataOffset = 4;                 // GET I2C DATA: first data byte
inline constexpr int kMaxReadData = 32;
inline constexpr int kMaxReplyData = 60;  // GET I2C DATA carries up to 60 bytes from offset 4
inline constexpr std::uint8_t kReplyNoDataLength = 0x7F;

// STATUS/SET PARAMETERS reply.
inline constexpr int kStatusReplyCancelOffset = 2;
inline constexpr int kStatusReplySpeedOffset = 3;
inline constexpr std::uint8_t kSpeedAccepted = 0x20;
inline constexpr std::uint8_t kSpeedRefused = 0x21;  // a transfer is under way
inline constexpr int kStatusReplyEngineStateOffset = 8;
inline constexpr std::uint8_t kEngineIdle = 0x00;  // the last transfer ended well (or none ran)
inline constexpr int kStatusReplyDividerOffset = 14;

// Pauses the chip is given after each report.
inline constexpr std::chrono::milliseconds kWritePause{6};
inline constexpr std::chrono::milliseconds kReadPause{5};
inline constexpr std::chrono::milliseconds kCancelPause{5};  // the chip needs well under 1 ms

}  // namespace mcp2221
