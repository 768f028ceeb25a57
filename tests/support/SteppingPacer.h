// A pacer for loop tests: pauses shorter than the hold threshold take no time (after settling the
// simulated bus, if one is given); longer ones block until the test lets one pass or the waiter is
// told to stop. Lets a test walk a periodic loop one pass at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "link/Pacer.h"

class SteppingPacer final : public Pacer {
  public:
    explicit SteppingPacer(std::chrono::milliseconds holdFrom, std::function<void()> settle = {})
        : holdFrom_(holdFrom), settle_(std::move(settle)) {}

    bool Pause(std::chrono::milliseconds duration, std::stop_token stop = {}) override {
        if (duration < holdFrom_) {
            if (settle_) {
                settle_();
            }
            return !stop.stop_requested();
        }
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        const bool released = changed_.wait(lock, stop, [this] { return releases_ > 0; });
        if (released) {
            --releases_;
        }
        changed_.notify_all();
        return !stop.stop_requested();
    }

    // Waits until `count` long pauses have been entered in total since construction.
    void WaitForHeld(int count = 1) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    // Lets one held pause (present or future) pass.
    void Release() {
        std::lock_guard lock(mutex_);
        ++releases_;
        changed_.notify_all();
    }
    // Releases one pause and waits until the loop has come back to the next one.
    void Step() {
        int target;
        {
            std::lock_guard lock(mutex_);
            target = entered_ + 1;
        }
        Release();
        WaitForHeld(target);
    }

  private:
    const std::chrono::milliseconds holdFrom_;
    std::function<void()> settle_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    int entered_ = 0;  // long pauses begun so far
    int releases_ = 0;
};
