// The direct unit's framed protocol, shared by the client (Device, CCDataProcessing) and the
// simulated unit. The unit answers a six-byte request with one report that holds every reading as a
// little-endian signed 32-bit integer at a fixed offset (offsets count after the report id).
#pragma once

#include <array>
#include <cstdint>

namespace direct {

inline constexpr std::uint16_t kVendorId = 0x04D8;
inline constexpr std::uint16_t kProductId = 0x003F;

// Request frame: AA 7E <command> <parameter, 16-bit LE> 00.
inline constexpr std::uint8_t kFrameStart0 = 0xAA;
inline constexpr std::uint8_t kFrameStart1 = 0x7E;
inline constexpr std::uint8_t kCmdRead = 0x80;
inline constexpr std::uint8_t kCmdClear = 0x82;
inline constexpr int kRequestSize = 6;
inline constexpr int kRequestCommandOffset = 2;

constexpr std::array<std::uint8_t, kRequestSize> Request(std::uint8_t command) {
    return {kFrameStart0, kFrameStart1, command, 0x00, 0x00, 0x00};
}

// Reply layout: offset of each 32-bit reading.
inline constexpr int kReplySize = 48;
inline constexpr int kOffInputVoltage = 3;  // V
inline constexpr int kOffInputCurrent = 7;  // A x 1024
inline constexpr int kOffInputPower = 11;   // W
inline constexpr int kOffFanSpeed = 15;     // RPM
inline constexpr int kOff5Vsb = 20;         // V x 102.79
inline constexpr int kOff12V = 24;          // V x 80.46
inline constexpr int kOff5V = 28;           // V x 102.85
inline constexpr int kOff3V3 = 32;          // V x 102.99
inline constexpr int kOffMinus12V = 36;     // V x 43.26
inline constexpr int kOffTemperature = 40;  // degrees C
inline constexpr int kOffEnergy = 44;       // kWh x 6000

// Scale of each raw value: reading = raw / divisor.
inline constexpr double kDivInputCurrent = 1024.0;
inline constexpr double kDiv5Vsb = 102.79;
inline constexpr double kDiv12V = 80.46;
inline constexpr double kDiv5V = 102.85;
inline constexpr double kDiv3V3 = 102.99;
inline constexpr double kDivMinus12V = 43.26;
inline constexpr double kDivEnergy = 6000.0;

}  // namespace direct
