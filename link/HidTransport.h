// The system's HID access, as the channel needs it: list the interfaces of one vendor/product,
// open one by path, move 65-byte reports. Real hardware and the simulated units both sit behind it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "link/LinkStatus.h"

// One HID report on the wire: report id, then 64 payload bytes.
inline constexpr int kReportPayloadSize = 64;
inline constexpr int kReportIdOffset = 0;
inline constexpr int kReportPayloadOffset = kReportIdOffset + 1;  // the report id comes first
inline constexpr int kReportSize = kReportPayloadOffset + kReportPayloadSize;

struct HidInterfaceInfo {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// One opened interface. Write and Read may run on different threads at once; two Writes may not.
class HidDevice {
  public:
    virtual ~HidDevice() = default;
    // Sends one output report: byte 0 is the report id, bytes 1..64 the payload.
    virtual LinkResult<> Write(std::span<const std::uint8_t, kReportSize> report) = 0;
    // Waits at most `timeout` for one input report and stores its payload (without the report id).
    // Yields the number of bytes stored, 0 on time-out; fails when the device failed or went away.
    virtual LinkResult<int> Read(std::span<std::uint8_t, kReportPayloadSize> payload,
                                 std::chrono::milliseconds timeout) = 0;
};

class HidTransport {
  public:
    virtual ~HidTransport() = default;
    // The present interfaces with these identifiers, in the system's order, each once.
    virtual std::vector<HidInterfaceInfo> Enumerate(std::uint16_t vendorId,
                                                    std::uint16_t productId) = 0;
    // Opens an interface for reading and writing, or says why it could not.
    virtual LinkResult<std::unique_ptr<HidDevice>> Open(const std::string& path) = 0;
};
