// PMBus value codec: the LINEAR11 and LINEAR16 number formats and the SMBus packet error code
// (CRC-8, polynomial x^8 + x^2 + x + 1, no reflection, no final XOR). Pure functions; bytes come in
// bus order, least significant first. There is no encoder: the only value written (the fan duty)
// goes out as a plain 16-bit integer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// CRC of the single byte i (low nibble) and of the single byte i * 16 (high nibble).
inline constexpr std::array<std::uint8_t, 16> kCrc8LowNibble{
    0x00, 0x07, 0x0E, 0x09, 0x1C, 0x1B, 0x12, 0x15, 0x38, 0x3F, 0x36, 0x31, 0x24, 0x23, 0x2A, 0x2D};
inline constexpr std::array<std::uint8_t, 16> kCrc8HighNibble{
    0x00, 0x70, 0xE0, 0x90, 0xC7, 0xB7, 0x27, 0x57, 0x89, 0xF9, 0x69, 0x19, 0x4E, 0x3E, 0xAE, 0xDE};

// LINEAR11: 5-bit two's complement exponent in high bits 7..3; 11-bit mantissa taken unsigned.
// (0xDC, 0x05) = 1500.0, (0x66, 0xF0) = 25.5, (0x01, 0x80) = 2^-16.
float DecodeLinear11(std::uint8_t low, std::uint8_t high);

// LINEAR16: unsigned 16-bit mantissa, exponent from bits 4..0 of the mode byte (two's complement).
// (0x00, 0x18, 0x17) = 12.0, (0x66, 0x06, 0x17) = 3.19921875.
float DecodeLinear16(std::uint8_t low, std::uint8_t high, std::uint8_t mode);

// One step of the running packet error code. Over B0 90 B1 DC 05 from 0x00 it gives 0x4B.
std::uint8_t Crc8Update(std::uint8_t crc, std::uint8_t byte);

// The running code over `bytes`, from `crc`.
std::uint8_t Crc8(std::span<const std::uint8_t> bytes, std::uint8_t crc = 0x00);
