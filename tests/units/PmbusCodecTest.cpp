/*
 * Checks the PMBus number decoders and the SMBus packet error code against reference computations:
 * LINEAR11 on worked values and on all 65536 words, LINEAR16 with a fixed mode exponent, and the
 * table-driven CRC-8 against a bitwise version for every pair of state and byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "units/PmbusCodec.h"

namespace {

// The CRC-8 of SMBus written out bit by bit, to hold the nibble tables against.
std::uint8_t BitwiseCrc8(std::uint8_t crc, std::uint8_t byte) {
    // Polynomial 0x07, most significant bit first with no reflection; the caller supplies the
    // starting value.
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// The top five bits are a signed exponent and the low eleven bits the mantissa: 0xF066 has
// exponent bits 30, which means -2, and mantissa 102, giving 25.5.
TEST(PmbusCodec, Linear11DecodesTheWorkedValuesAndTheExponentEdges) {
    struct Case {
        std::uint8_t low, high;
        float expected;
    };
    const Case cases[] = {
        {0xDC, 0x05, 1500.0f},
        {0x66, 0xF0, 25.5f},    // exponent -2
        {0x00, 0x04, 1024.0f},  // mantissa bit 10 is not a sign
        {0xFF, 0x07, 2047.0f},
        {0x01, 0x78, 32768.0f},               // exponent field 0b01111 = +15
        {0x01, 0x80, std::ldexp(1.0f, -16)},  // exponent field 0b10000 = -16
        {0x00, 0x00, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeLinear11(c.low, c.high), c.expected)
            << std::hex << int{c.low} << " " << int{c.high};
    }
}

// An 11-bit mantissa times a power of two from 2^-16 to 2^15 is exact in a float, so the result
// must match the double reference exactly. ASSERT stops at the first word that differs.
TEST(PmbusCodec, Linear11IsExactForEveryWord) {
    for (int word = 0; word <= 0xFFFF; ++word) {
        const int exponentBits = word >> 11;
        const int exponent = exponentBits >= 16 ? exponentBits - 32 : exponentBits;
        const double expected = (word & 0x7FF) * std::pow(2.0, exponent);
        ASSERT_EQ(double{DecodeLinear11(word & 0xFF, word >> 8)}, expected) << word;
    }
}

// The low five bits of mode 0x17 are 10111b, which means -9, so every word decodes as word / 512:
// 0x1800 gives 12.
TEST(PmbusCodec, Linear16UsesTheModeExponent) {
    EXPECT_EQ(DecodeLinear16(0x00, 0x18, 0x17), 12.0f);
    EXPECT_EQ(DecodeLinear16(0x66, 0x06, 0x17), 3.19921875f);
    EXPECT_EQ(DecodeLinear16(0xFF, 0xFF, 0x17), 65535.0f / 512.0f);
    EXPECT_EQ(DecodeLinear16(0x00, 0x00, 0x17), 0.0f);
    for (int word = 0; word <= 0xFFFF; ++word) {
        ASSERT_EQ(double{DecodeLinear16(word & 0xFF, word >> 8, 0x17)}, word / 512.0) << word;
    }
}

// Covers all 65536 pairs of running code and byte, so the tables are checked in full.
TEST(PmbusCodec, NibbleTablesGiveTheBitwiseCrcForEveryStep) {
    for (int crc = 0; crc < 256; ++crc) {
        for (int byte = 0; byte < 256; ++byte) {
            ASSERT_EQ(Crc8Update(crc, byte), BitwiseCrc8(crc, byte)) << crc << " " << byte;
        }
    }
}

TEST(PmbusCodec, PecPropertiesHold) {
    const std::vector<std::uint8_t> wordRead{0xB0, 0x90, 0xB1, 0xDC, 0x05};
    EXPECT_EQ(Crc8(wordRead), 0x4B);
    EXPECT_EQ(Crc8Update(0x00, 0x00), 0x00);
    for (int crc = 0; crc < 256; ++crc) {
        // crc ^ byte is zero, and zero shifted with no top bit set stays zero.
        EXPECT_EQ(Crc8Update(crc, crc), 0x00);  // a byte equal to the running code clears it
    }
    std::vector<std::uint8_t> withPec = wordRead;
    withPec.push_back(Crc8(wordRead));
    // With its own code appended, the whole message checks to zero, which is how a receiver tests
    // the PEC.
    EXPECT_EQ(Crc8(withPec), 0x00);
    withPec[3] ^= 0x10;  // one flipped bit is caught
    EXPECT_NE(Crc8(withPec), 0x00);
}

}  // namespace
