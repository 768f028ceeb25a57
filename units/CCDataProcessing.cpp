/*
 * Keeps one raw reply from the directly connected unit and reads values out of it. SetData copies
 * a reply into a fixed buffer, each getter decodes the signed 32-bit value at its offset, and
 * scaled getters divide by the caller's divisor. SendClear writes a clear request followed by a
 * read request.
 */
#include "units/CCDataProcessing.h"

#include <algorithm>

#include "link/CCUsbHid.h"
#include "units/DirectUnitProtocol.h"

std::int32_t CCDataProcessing::RawAt(int offset) const {
    // The bytes are little-endian: 0x10, 0x27, 0x00, 0x00 gives 10000, and a top byte of 0xFF
    // makes the value negative after the cast.
    const std::uint32_t raw =
        std::uint32_t{buffer_[offset]} | std::uint32_t{buffer_[offset + 1]} << 8 |
        std::uint32_t{buffer_[offset + 2]} << 16 | std::uint32_t{buffer_[offset + 3]} << 24;
    return static_cast<std::int32_t>(raw);
}

double CCDataProcessing::GetEnergy(double divisor) const {
    return RawAt(direct::kOffEnergy) / divisor;
}
double CCDataProcessing::GetTemperature() const {
    return RawAt(direct::kOffTemperature);
}
double CCDataProcessing::GetMinus12V(double divisor) const {
    return RawAt(direct::kOffMinus12V) / divisor;
}
double CCDataProcessing::Get3V3(double divisor) const {
    return RawAt(direct::kOff3V3) / divisor;
}
double CCDataProcessing::Get5V(double divisor) const {
    return RawAt(direct::kOff5V) / divisor;
}
double CCDataProcessing::Get12V(double divisor) const {
    return RawAt(direct::kOff12V) / divisor;
}
double CCDataProcessing::Get5Vsb(double divisor) const {
    return RawAt(direct::kOff5Vsb) / divisor;
}
int CCDataProcessing::GetFanSpeed() const {
    return RawAt(direct::kOffFanSpeed);
}
double CCDataProcessing::GetInputPower() const {
    return RawAt(direct::kOffInputPower);
}
double CCDataProcessing::GetInputCurrent(double divisor) const {
    return RawAt(direct::kOffInputCurrent) / divisor;
}
double CCDataProcessing::GetInputVoltage() const {
    return RawAt(direct::kOffInputVoltage);
}

void CCDataProcessing::SendClear(CCUsbHid& channel) const {
    // Results are ignored: a refused clear is simply not done.
    const auto clear = direct::Request(direct::kCmdClear);
    static_cast<void>(channel.Write(clear.data(), direct::kRequestSize));
    // The read request goes out after the clear request.
    const auto read = direct::Request(direct::kCmdRead);
    static_cast<void>(channel.Write(read.data(), direct::kRequestSize));
}

void CCDataProcessing::SetData(const std::uint8_t* source, int n) {
    // A negative count copies nothing, and a count above kBufferSize is cut to it. Bytes past the
    // copied count keep their earlier contents, and getters still read them.
    n = std::clamp(n, 0, kBufferSize);
    length_ = n;
    std::copy_n(source, n, buffer_.begin());
}

void CCDataProcessing::Clear() {
    buffer_.fill(0);
    length_ = 0;
}
