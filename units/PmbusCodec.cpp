/*
 * Turns raw PMBus bytes into numbers. Both LINEAR decoders split out a signed five-bit exponent
 * through FiveBitSigned and scale an unsigned mantissa with ldexp. Crc8 folds Crc8Update over a
 * byte span, using the two nibble tables declared in the header.
 */
#include "units/PmbusCodec.h"

#include <cmath>

namespace {

constexpr std::uint8_t kLinear11ExponentMask = 0xF8;
constexpr int kLinear11ExponentShift = 3;
constexpr std::uint8_t kLinear11MantissaHighMask = 0x07;
constexpr std::uint8_t kModeExponentMask = 0x1F;
constexpr int kFiveBitSign = 0x10;
constexpr int kFiveBitRange = 0x20;

int FiveBitSigned(int bits) {
    // Bits 16 to 31 stand for -16 to -1. For example, 30 gives 30 - 32 = -2, so (0x66, 0xF0)
    // decodes as 102 * 2^-2 = 25.5.
    return bits >= kFiveBitSign ? bits - kFiveBitRange : bits;
}

}  // namespace

float DecodeLinear11(std::uint8_t low, std::uint8_t high) {
    const int exponent = FiveBitSigned((high & kLinear11ExponentMask) >> kLinear11ExponentShift);
    const int mantissa = (high & kLinear11MantissaHighMask) * 256 + low;
    // At most 11 significant bits times a power of two: exact in single precision.
    return std::ldexp(static_cast<float>(mantissa), exponent);
}

float DecodeLinear16(std::uint8_t low, std::uint8_t high, std::uint8_t mode) {
    const int exponent = FiveBitSigned(mode & kModeExponentMask);
    const int mantissa = high * 256 + low;
    return std::ldexp(static_cast<float>(mantissa), exponent);
}

std::uint8_t Crc8Update(std::uint8_t crc, std::uint8_t byte) {
    const std::uint8_t x = crc ^ byte;
    return kCrc8HighNibble[x >> 4] ^ kCrc8LowNibble[x & 0x0F];
}

std::uint8_t Crc8(std::span<const std::uint8_t> bytes, std::uint8_t crc) {
    for (const std::uint8_t byte : bytes) {
        crc = Crc8Update(crc, byte);
    }
    return crc;
}
