// A simulated HID function for channel tests: records every output report and answers each with
// whatever the test scripted (or nothing). Optionally holds each report until the test lets it go.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/SimUnit.h"

class ScriptedUnit final : public SimUnit {
  public:
    using Answer = std::function<std::optional<SimReport>(const SimReport& request)>;

    ScriptedUnit(std::uint16_t vendorId, std::uint16_t productId)
        : vendorId_(vendorId), productId_(productId) {}

    std::uint16_t VendorId() const override { return vendorId_; }
    std::uint16_t ProductId() const override { return productId_; }

    void HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                            SimPort& port) override {
        SimReport request;
        std::copy(payload.begin(), payload.end(), request.begin());
        std::unique_lock lock(mutex_);
        received_.push_back(request);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holding_; });
        const Answer answer = answer_;
        lock.unlock();
        if (answer) {
            if (auto reply = answer(request)) {
                port.SendInputReport(*reply);
            }
        }
    }

    void SetAnswer(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    // Always answers with this one report.
    void AnswerWith(const SimReport& reply) {
        SetAnswer([reply](const SimReport&) { return reply; });
    }
    std::vector<SimReport> Received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // While holding, a report being handled blocks (so its write stays under way).
    void SetHolding(bool holding) {
        std::lock_guard lock(mutex_);
        holding_ = holding;
        changed_.notify_all();
    }
    void WaitForReports(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }

  private:
    const std::uint16_t vendorId_;
    const std::uint16_t productId_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Answer answer_;
    std::vector<SimReport> received_;
    int entered_ = 0;
    bool holding_ = false;
};
