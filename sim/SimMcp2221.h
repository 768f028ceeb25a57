// A simulated USB-I2C bridge chip (MCP2221), written from the chip's published HID command set.
//
// What the chip tells, and when:
// - I2C WRITE DATA and I2C READ DATA answer at once, before the transfer runs: their status byte
//   says only whether the command was taken (0x00) or refused because the I2C engine is busy
//   (0x01). Byte 2 is the engine state at the moment the command arrived.
// - How the transfer ended shows afterwards: in the engine state of the STATUS/SET PARAMETERS reply
//   (byte 8), and, for a read, in the GET I2C DATA reply (status 0x41 and length 0x7F when the
//   engine has no data to give).
// - A target that does not acknowledge, or holds the clock low until the chip times out, leaves
//   the engine in that failed state: it takes no new transfer and no speed change until the host
//   cancels (STATUS/SET PARAMETERS with the cancel byte) or resets the chip.
// - RESET CHIP is not answered: the chip restarts, leaves the USB bus and joins it again.
//
// Each transfer runs on the simulated I2C bus when its command is taken, so it has ended by the
// time the host asks again (the host's pauses are longer than any transfer it makes).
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

    // Test knobs.
    // A transfer that never ends: the engine stays busy until a cancel or a chip reset.
    void StallEngine();
    bool EngineStalled() const;
    // While set, a target holds the clock low: every transfer ends in a time-out.
    void HoldClockLow(bool hold);

    // What the chip saw: every command report, every transfer on its I2C bus, every reset.
    // The reports and transfers are kept while KeepLog is on (from the start); a unit that runs
    // for hours with nobody reading its log turns it off, or the log grows with every poll.
    void KeepLog(bool keep);
    std::vector<SimReport> Reports() const;
    std::vector<Transfer> Transfers() const;
    int Resets() const;
    int Cancels() const;  // cancels that found a transfer to cancel
    void ClearLog();

  private:
    SimReport StatusReply(std::span<const std::uint8_t, kReportPayloadSize> payload);
    SimReport WriteData(std::span<const std::uint8_t, kReportPayloadSize> payload);
    SimReport ReadData(std::span<const std::uint8_t, kReportPayloadSize> payload);
    SimReport GetData();
    bool Busy() const;
    void Restart();
    std::uint8_t Run(Transfer& transfer);

    std::shared_ptr<SimI2cBus> bus_;

    mutable std::mutex mutex_;
    std::uint8_t engine_;  // engine state, as the chip reports it
    std::uint8_t divider_;
    std::uint16_t requestedLength_ = 0;
    std::uint16_t transferredLength_ = 0;
    std::uint8_t lastAddress_ = 0;
    bool clockHeldLow_ = false;
    std::vector<std::uint8_t> readData_;
    bool keepLog_ = true;
    std::vector<SimReport> reports_;
    std::vector<Transfer> transfers_;
    int resets_ = 0;
    int cancels_ = 0;
};
