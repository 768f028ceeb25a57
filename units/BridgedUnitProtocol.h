// The bridged unit's PMBus conversation, as far as the monitor uses it: the commands it polls, the
// reply layouts, the two manufacturer-specific requests behind command 0xFE and the fan command.
// Shared by the unit model (the client) and the simulated power supply. Firmware upload commands
// are not covered here.
//
// Every read is a one-byte command write followed by a separate 32-byte read from the same target;
// each reply carries a packet error code over the address bytes, the command and the reply bytes
// before it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace bridged {

inline constexpr std::uint8_t kTargetAddress7 = 0x58;
inline constexpr std::uint8_t kAddressByte = kTargetAddress7 << 1;     // 0xB0, for writes and reads
inline constexpr std::uint8_t kReadAddressByte = kAddressByte | 0x01;  // 0xB1, as the PEC sees it

// PMBus command codes.
inline constexpr std::uint8_t kCmdFanCommand1 = 0x3B;
inline constexpr std::uint8_t kCmdReadTemperature1 = 0x8D;  // unit temperature
inline constexpr std::uint8_t kCmdReadTemperature2 = 0x8E;  // low-voltage side
inline constexpr std::uint8_t kCmdReadTemperature3 = 0x8F;  // high-voltage side
inline constexpr std::uint8_t kCmdReadFanSpeed1 = 0x90;
inline constexpr std::uint8_t kCmdMfrId = 0x99;
inline constexpr std::uint8_t kCmdMfrModel = 0x9A;
inline constexpr std::uint8_t kCmdMfrRevision = 0x9B;
inline constexpr std::uint8_t kCmdMfrSerial = 0x9E;
inline constexpr std::uint8_t kCmdMfrIinMax = 0xA2;
inline constexpr std::uint8_t kCmdMfrIoutMax = 0xA6;
inline constexpr std::uint8_t kCmdMfrPoutMax = 0xA7;
inline constexpr std::uint8_t kCmdManufacturer = 0xFE;  // bulk telemetry and status pages

inline constexpr int kCommandWriteLength = 1;  // the command byte alone
inline constexpr int kReadLength = 32;         // every reply is read as 32 bytes

// Word reply: a LINEAR11 word, low byte first, then the PEC.
inline constexpr int kWordLowOffset = 0;
inline constexpr int kWordHighOffset = 1;
inline constexpr int kWordPecOffset = 2;

// Block reply: byte count n, n data bytes, then the PEC at n + 1.
inline constexpr int kBlockCountOffset = 0;
inline constexpr int kBlockDataOffset = 1;
inline constexpr int kMaxBlockCount = kReadLength - 2;  // text and PEC inside the 32 bytes read

// MFR_REVISION: a fixed 8-byte block, PEC over offsets 0..6 at offset 7.
struct RevisionLayout {
    static constexpr int kCheckedLength = 7;
    static constexpr int kPecOffset = 7;
    static constexpr int kCount = 0;
    // Printed as QX-<major1>.0<minor1>-<major2>.0<minor2a><minor2b>.
    static constexpr int kMajor1 = 5;
    static constexpr int kMinor1 = 6;
    static constexpr int kMajor2 = 2;
    static constexpr int kMinor2a = 3;
    static constexpr int kMinor2b = 4;
};

// Manufacturer requests: a byte count, then what is asked for. The unit answers the next read of
// 0xFE with the page the last request selected.
inline constexpr std::array<std::uint8_t, 5> kBulkRequest{0x04, 0x88, 0x89, 0x8B, 0x8C};
inline constexpr std::array<std::uint8_t, 10> kStatusRequest{0x09, 0x01, 0x80, 0x00, 0x00,
                                                             0x00, 0x00, 0x00, 0x00, 0x00};
inline constexpr std::chrono::milliseconds kAfterRequestPause{5};

// Bulk reply: 26 bytes.
inline constexpr int kRailCount = 4;  // +12V, +5V, +3.3V, +5Vsb
struct BulkLayout {
    static constexpr int kCount = 0;           // not examined
    static constexpr int kAcInputVoltage = 1;  // LINEAR11
    static constexpr int kAcInputCurrent = 3;  // LINEAR11
    static constexpr int kRailFirst = 5;       // rail i at kRailFirst + kRailStride * i
    static constexpr int kRailStride = 4;
    static constexpr int kRailVoltage = 0;    // within a rail: LINEAR16, mode kVoutMode
    static constexpr int kRailCurrent = 2;    // within a rail: LINEAR11
    static constexpr int kAcInputPower = 21;  // LINEAR11
    static constexpr int kEfficiency = 23;    // LINEAR11, percent
    static constexpr int kCheckedLength = 25;
    static constexpr int kPecOffset = 25;
    static constexpr int RailVoltage(int rail) { return kRailFirst + kRailStride * rail; }
    static constexpr int RailCurrent(int rail) {
        return kRailFirst + kRailStride * rail + kRailCurrent;
    }
};
inline constexpr std::uint8_t kVoutMode = 0x17;  // LINEAR16 exponent -9, fixed: never read

// Status reply: 7 bytes, PEC over offsets 0..5 at offset 6.
struct StatusLayout {
    static constexpr int kFrequency = 4;  // kFrequency60Hz gives 60 Hz, anything else 50 Hz
    static constexpr int kCheckedLength = 6;
    static constexpr int kPecOffset = 6;
};
inline constexpr std::uint8_t kFrequency60Hz = 1;

// FAN_COMMAND_1: duty in percent as a plain 16-bit integer, low byte first; 0 hands the fan back
// to the unit's own control.
inline constexpr int kFanCommandWriteLength = 3;  // command, low, high
inline constexpr int kFanAutomatic = 0;

}  // namespace bridged
