// Decoder of the direct unit's reply: holds the last reply and reads each little-endian 32-bit
// reading from its fixed place. Dividing getters take their divisor from the caller.
#pragma once

#include <array>
#include <cstdint>

class CCUsbHid;

class CCDataProcessing {
  public:
    static constexpr int kBufferSize = 1024;

    CCDataProcessing() = default;
    virtual ~CCDataProcessing() = default;

    virtual double GetEnergy(double divisor) const;
    virtual double GetTemperature() const;
    virtual double GetMinus12V(double divisor) const;
    virtual double Get3V3(double divisor) const;
    virtual double Get5V(double divisor) const;
    virtual double Get12V(double divisor) const;
    virtual double Get5Vsb(double divisor) const;
    virtual int GetFanSpeed() const;
    virtual double GetInputPower() const;
    virtual double GetInputCurrent(double divisor) const;
    virtual double GetInputVoltage() const;
    // Asks the unit to zero its energy counter, then for a fresh reading; reads no reply.
    virtual void SendClear(CCUsbHid& channel) const;

    // Stores n bytes (at most the buffer size) as the reply.
    void SetData(const std::uint8_t* source, int n);
    void Clear();
    int Length() const { return length_; }

  private:
    std::int32_t RawAt(int offset) const;

    std::array<std::uint8_t, kBufferSize> buffer_{};
    int length_ = 0;
};
