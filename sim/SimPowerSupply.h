// A simulated bridged power supply: the PMBus target at 7-bit address 0x58 behind the bridge chip.
//
// It keeps a command pointer: a write transfer's first byte selects the command (with data after it
// for the commands that take data), and the next read transfer returns that command's reply with a
// packet error code over the whole exchange (address, command, read address, reply bytes). Bytes
// read beyond a reply are 0xFF, as an idle bus gives them.
//
// Answers: the identity blocks (MFR_ID, MFR_MODEL, MFR_SERIAL, MFR_REVISION), the ratings
// (MFR_IIN_MAX, MFR_IOUT_MAX, MFR_POUT_MAX), the temperatures, fan speed, FAN_COMMAND_1 (write and
// read back), and the manufacturer command 0xFE, whose requests select the bulk telemetry page or
// the status page for the next read. Any other command is not acknowledged. The firmware boot area
// (SimBootArea) sees every transfer first and, while the unit runs in it, answers alone.
//
// Live values drift slowly with the load once per bulk request (the monitor asks once a second).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/SimBootArea.h"
#include "sim/SimI2cBus.h"

class SimPowerSupply final : public SimI2cTarget {
  public:
    // The unit's PMBus address (7-bit).
    static constexpr std::uint8_t kAddress7 = 0x58;
    // Output rails, in the order the bulk page carries them: +12V, +5V, +3.3V, +5Vsb.
    static constexpr int kRails = 4;

    // Ratings of one model; MFR_POUT_MAX selects the model name the monitor shows.
    struct Rating {
        double outputPower = 1200.0;   // W
        double inputCurrent = 10.0;    // A
        double outputCurrent = 100.0;  // A, on +12V
    };
    static Rating Rating1050() { return {1050.0, 10.0, 87.5}; }
    static Rating Rating1200() { return {1200.0, 10.0, 100.0}; }
    static Rating Rating3000() { return {3000.0, 16.0, 250.0}; }

    // Live values in physical units.
    struct Readings {
        double acInputVoltage = 230.0;
        double acInputCurrent = 2.20;
        bool sixtyHertz = false;
        std::array<double, kRails> railVoltage{12.05, 5.02, 3.33, 5.01};
        std::array<double, kRails> railCurrent{35.0, 4.0, 3.0, 0.5};
        double efficiency = 92.0;         // percent
        double temperature = 42.0;        // READ_TEMPERATURE_1
        double lvSideTemperature = 45.0;  // READ_TEMPERATURE_2
        double hvSideTemperature = 50.0;  // READ_TEMPERATURE_3
        double fanSpeed = 1100.0;         // RPM under automatic control
    };

    SimPowerSupply();

    bool Write(std::span<const std::uint8_t> bytes) override;
    bool Read(std::span<std::uint8_t> bytes) override;

    void SetRating(const Rating& rating);
    // Pins the live values (no more drift) or lets them drift again.
    void SetReadings(const Readings& readings);
    void SetDrifting(bool drifting);
    Readings Current() const;
    void SetSerial(const std::string& serial);
    // MFR_REVISION bytes 1..6 (byte 0 is the block count).
    void SetRevision(const std::array<std::uint8_t, 6>& bytes);
    // Replaces a command's reply bytes (before the PEC, which is appended correctly).
    void SetRawReply(std::uint8_t command, std::vector<std::uint8_t> bytes);

    // Fault knobs.
    void CorruptPec(std::uint8_t command, bool corrupt);    // that command's PEC is off by one bit
    void RefuseCommand(std::uint8_t command, bool refuse);  // its command byte is not acknowledged
    void SetOnBus(bool present);                            // off the bus: no address acknowledged
    bool OnBus() const;
    void IgnoreFanCommand(bool ignore);  // acknowledges the duty, keeps the old

    // FAN_COMMAND_1 as the unit holds it (0 = automatic) and the fan speed it gives.
    int FanCommand() const;
    double FanSpeed() const;
    int BulkRequests() const;

    SimBootArea& BootArea() { return bootArea_; }

  private:
    enum class Page { kNone, kBulk, kStatus };

    std::vector<std::uint8_t> ReplyFor(std::uint8_t command) const;
    std::vector<std::uint8_t> BulkReply() const;
    std::vector<std::uint8_t> StatusReply() const;
    std::vector<std::uint8_t> WordReply(double value) const;
    static std::vector<std::uint8_t> BlockReply(const std::string& text);
    bool HandleManufacturerRequest(std::span<const std::uint8_t> request);
    double FanSpeedLocked() const;
    void Advance();

    mutable std::mutex mutex_;
    Rating rating_;
    Readings readings_;
    bool drifting_ = true;
    int step_ = 0;
    int bulkRequests_ = 0;
    std::string id_ = "VTX";
    std::string model_ = "ZR5PA";
    std::string serial_ = "ZR5PA-2405-00137";
    std::array<std::uint8_t, 6> revision_{0x00, 0x01, 0x00, 0x03, 0x01, 0x02};  // QX-1.02-1.003
    std::map<std::uint8_t, std::vector<std::uint8_t>> rawReplies_;

    std::optional<std::uint8_t> pointer_;  // command selected by the last write
    Page page_ = Page::kNone;
    int fanCommand_ = 0;  // 0: the unit runs the fan itself

    std::set<std::uint8_t> corruptPec_;
    std::set<std::uint8_t> refused_;
    bool onBus_ = true;
    bool ignoreFanCommand_ = false;
    SimBootArea bootArea_;
};
