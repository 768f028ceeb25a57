// The poll worker: once a second it asks the current device for fresh readings while a unit is
// connected, or clears them once after the unit went away. It stays off the link while the firmware
// upgrade runs. The window thread owns the three values it reads.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "link/Pacer.h"

class Device;
class ReadingHistory;

class PollWorker {
  public:
    static constexpr std::chrono::milliseconds kPeriod{1000};

    PollWorker(const std::atomic<int>& connected, const std::atomic<int>& upgradeRunning,
               const std::atomic<Device*>& currentDevice, Pacer& pacer);
    ~PollWorker();
    PollWorker(const PollWorker&) = delete;
    PollWorker& operator=(const PollWorker&) = delete;

    // Runs on the worker right after each poll, with the unit just polled (set before Start).
    using AfterPoll = std::function<void(const Device& unit)>;
    void SetAfterPoll(AfterPoll afterPoll) { afterPoll_ = std::move(afterPoll); }
    // Where each poll's readings are kept for the history (set before Start; must outlive it).
    void SetHistory(ReadingHistory* history) { history_ = history; }

    // The first pass runs at once.
    void Start();
    // Wakes the worker from its sleep and waits for it. A poll under way sends no further report:
    // only the one being written is waited for.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // True while a pass may be on the link. Set before the pass reads the upgrade-running flag, so
    // once that flag is 1 and this reads false, no pass touches the unit until the flag is 0 again.
    bool Polling() const { return polling_.load() != 0; }

  private:
    void Run(std::stop_token stop);

    const std::atomic<int>& connected_;
    const std::atomic<int>& upgradeRunning_;
    const std::atomic<Device*>& currentDevice_;
    Pacer& pacer_;
    std::atomic<int> polling_{0};
    AfterPoll afterPoll_;
    ReadingHistory* history_ = nullptr;
    std::jthread thread_;
};
