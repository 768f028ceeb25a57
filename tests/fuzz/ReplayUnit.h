// A simulated HID function whose answers are given bytes, for feeding arbitrary replies through
// the simulated bus: each output report is answered with the next 64 bytes (the last answer padded
// with zeros); once the bytes are used up the unit answers nothing more, as one gone quiet does.
// Load gives it the next set of answers, so one unit (and one channel) serves many inputs.
#pragma once

#include <algorithm>
#include <mutex>
#include <span>
#include <vector>

#include "sim/SimUnit.h"

class ReplayUnit final : public SimUnit {
  public:
    ReplayUnit(std::uint16_t vendorId, std::uint16_t productId)
        : vendorId_(vendorId), productId_(productId) {}

    void Load(std::span<const std::uint8_t> replies) {
        std::lock_guard lock(mutex_);
        replies_.assign(replies.begin(), replies.end());
        next_ = 0;
    }

    std::uint16_t VendorId() const override { return vendorId_; }
    std::uint16_t ProductId() const override { return productId_; }

    void HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize>,
                            SimPort& port) override {
        SimReport reply{};
        {
            std::lock_guard lock(mutex_);
            if (next_ >= replies_.size()) {
                return;
            }
            const std::size_t n = std::min(reply.size(), replies_.size() - next_);
            std::copy_n(replies_.begin() + static_cast<std::ptrdiff_t>(next_), n, reply.begin());
            next_ += reply.size();
        }
        port.SendInputReport(reply);
    }

  private:
    const std::uint16_t vendorId_;
    const std::uint16_t productId_;
    std::mutex mutex_;
    std::vector<std::uint8_t> replies_;
    std::size_t next_ = 0;
};
