// A simulated USB-I2C bridge chip. It answers the command reports the monitor sends (status/set
// parameters, I2C write data, I2C read data, get I2C data, reset chip) the way the chip's command
// set describes: every reply echoes the command code, byte 1 is the status (0 for success), and the
// get-I2C-data reply carries the engine state, the byte count and the data from offset 4.
//
// The simulated bus finishes each transfer before the chip answers the command that started it, so
// a target that does not acknowledge shows as a non-zero status in that command's own reply; the
// engine then holds no data, and get I2C data answers with a non-zero status too.
//
// Reset chip makes the chip leave the USB bus and join it again (its HID node and its serial port
// go away and come back). A stalled engine (a test knob) refuses every transfer until that reset.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/SimI2cBus.h"
#include "sim/SimUnit.h"

class SimMcp2221 final : public SimUnit {
  public:
    struct Transfer {
        bool read = false;
        std::uint8_t address7 = 0;
        std::vector<std::uint8_t> bytes;  // written, or delivered by the target
        bool acknowledged = false;
    };

    explicit SimMcp2221(std::shared_ptr<SimI2cBus> bus);

    std::uint16_t VendorId() const override;
    std::uint16_t ProductId() const override;
    const char* SerialPortName() const override { return "ttyACM0"; }
    void HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                            SimPort& port) override;

    SimI2cBus& Bus() { return *bus_; }

    // Test knob: the I2C engine hangs (every transfer refused) until the next chip reset.
    void StallEngine();
    bool EngineStalled() const;

    // What the chip saw: every command report, every transfer on its I2C bus, every reset.
    std::vector<SimReport> Reports() const;
    std::vector<Transfer> Transfers() const;
    int Resets() const;
    void ClearLog();

  private:
    enum class Engine : std::uint8_t { kIdle = 0x00, kDataReady = 0x55, kFailed = 0x25 };

    SimReport StatusReply(std::span<const std::uint8_t, kReportPayloadSize> payload);
    SimReport WriteData(std::span<const std::uint8_t, kReportPayloadSize> payload);
    SimReport ReadData(std::span<const std::uint8_t, kReportPayloadSize> payload);
    SimReport GetData();
    bool Busy() const;

    std::shared_ptr<SimI2cBus> bus_;

    mutable std::mutex mutex_;
    Engine engine_ = Engine::kIdle;
    bool stalled_ = false;
    std::uint8_t divider_ = 0;
    std::vector<std::uint8_t> readData_;
    std::vector<SimReport> reports_;
    std::vector<Transfer> transfers_;
    int resets_ = 0;
};
