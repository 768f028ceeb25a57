/*
 * Implements both pacers: SleepingPacer blocks on a condition variable until the deadline or a
 * stop request, while ZeroTimePacer, under one mutex, adds each pause to its total and, when
 * recording, to its log, then runs the settle hook.
 */
#include "link/Pacer.h"

bool SleepingPacer::Pause(std::chrono::milliseconds duration, std::stop_token stop) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(mutex_);
    // wait_until re-checks after spurious wake-ups, so the pause is never cut short.
    wake_.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

bool ZeroTimePacer::Pause(std::chrono::milliseconds duration, std::stop_token stop) {
    std::function<void()> settle;
    {
        std::lock_guard lock(mutex_);
        total_ += duration;
        if (recording_) {
            pauses_.push_back(duration);
        }
        // The hook is copied under the lock but run after it is released, so it can call back into
        // this pacer without deadlocking on the mutex.
        settle = settle_;
    }
    if (settle) {
        settle();
    }
    return !stop.stop_requested();
}

void ZeroTimePacer::SetSettle(std::function<void()> settle) {
    std::lock_guard lock(mutex_);
    settle_ = std::move(settle);
}

void ZeroTimePacer::SetRecording(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
}

std::vector<std::chrono::milliseconds> ZeroTimePacer::Pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
}

void ZeroTimePacer::ClearPauses() {
    std::lock_guard lock(mutex_);
    pauses_.clear();
    total_ = {};
}

std::chrono::milliseconds ZeroTimePacer::Total() const {
    std::lock_guard lock(mutex_);
    return total_;
}
