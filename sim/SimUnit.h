// A simulated USB HID function as the bus sees it: identifiers, and what it answers to each output
// report. Units are written from the rules of the chip or unit they stand for.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/HidTransport.h"

using SimReport = std::array<std::uint8_t, kReportPayloadSize>;

// What a unit can do to its side of the bus while it handles a report.
class SimPort {
  public:
    virtual ~SimPort() = default;
    // Queues one input report (64 payload bytes) for the host to read.
    virtual void SendInputReport(const SimReport& report) = 0;
    // Leaves the bus and joins it again, as a chip reset does: open handles die, the host sees a
    // removal and then an arrival (under the same path unless the bus is told otherwise).
    virtual void Reenumerate() = 0;
};

class SimUnit {
  public:
    virtual ~SimUnit() = default;
    virtual std::uint16_t VendorId() const = 0;
    virtual std::uint16_t ProductId() const = 0;
    // Name of the serial port the unit also shows, empty when it has none.
    virtual const char* SerialPortName() const { return ""; }
    // Handles one output report (the payload after the report id). Calls are serialised per unit.
    virtual void HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                                    SimPort& port) = 0;
};
