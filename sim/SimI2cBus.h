// A simulated I2C bus: targets by 7-bit address, driven one whole transfer at a time (start,
// address, bytes, stop). A transfer to an address nobody answers is not acknowledged.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>

class SimI2cTarget {
  public:
    virtual ~SimI2cTarget() = default;
    // A write transfer: the bytes after the address. False when the target does not acknowledge
    // its address or one of the bytes.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // A read transfer: fills `bytes` (the host acknowledges each one). False when the target does
    // not acknowledge its address.
    virtual bool Read(std::span<std::uint8_t> bytes) = 0;
};

class SimI2cBus {
  public:
    void Attach(std::uint8_t address7, std::shared_ptr<SimI2cTarget> target) {
        std::lock_guard lock(mutex_);
        targets_[address7] = std::move(target);
    }

    bool Write(std::uint8_t address7, std::span<const std::uint8_t> bytes) {
        auto target = At(address7);
        return target && target->Write(bytes);
    }

    bool Read(std::uint8_t address7, std::span<std::uint8_t> bytes) {
        auto target = At(address7);
        return target && target->Read(bytes);
    }

  private:
    std::shared_ptr<SimI2cTarget> At(std::uint8_t address7) {
        std::lock_guard lock(mutex_);
        const auto it = targets_.find(address7);
        return it == targets_.end() ? nullptr : it->second;
    }

    std::mutex mutex_;
    std::map<std::uint8_t, std::shared_ptr<SimI2cTarget>> targets_;
};
