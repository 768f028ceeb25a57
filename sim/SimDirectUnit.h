// A simulated direct unit: answers the read request with one report holding its readings, and the
// clear request by zeroing its energy counter. Readings drift slowly around plausible values unless
// a test pins them.
#pragma once

#include <mutex>

#include <array>

#include "sim/SimUnit.h"

class SimDirectUnit final : public SimUnit {
  public:
    // The reply report's readings, from the unit's reply byte table: 48 bytes.
    static constexpr int kReplySize = 48;

    // Readings in physical units; the unit reports them scaled as its firmware does.
    struct Readings {
        double inputVoltage = 230.0;  // V
        double inputCurrent = 2.2;    // A
        double inputPower = 480.0;    // W
        int fanSpeed = 1150;          // RPM
        double rail5Vsb = 5.02;
        double rail12V = 12.05;
        double rail5V = 5.01;
        double rail3V3 = 3.31;
        double railMinus12V = -12.08;
        int temperature = 41;  // degrees C
        double energy = 12.5;  // kWh
    };

    std::uint16_t VendorId() const override;
    std::uint16_t ProductId() const override;
    void HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                            SimPort& port) override;

    // Pins the readings (no more drift) or lets them drift again from where they are.
    void SetReadings(const Readings& readings);
    void SetDrifting(bool drifting);
    Readings Current() const;
    // A raw 48-byte reply as a test wants it, sent instead of the readings.
    void SetRawReply(const std::array<std::uint8_t, kReplySize>& reply);
    int ReadRequests() const;

  private:
    SimReport Encode() const;
    void Advance();

    mutable std::mutex mutex_;
    Readings readings_;
    bool drifting_ = true;
    bool raw_ = false;
    std::array<std::uint8_t, kReplySize> rawReply_{};
    int step_ = 0;
    int readRequests_ = 0;
};
