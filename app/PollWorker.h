// The poll worker: once a second it asks the current device for fresh readings while a unit is
// connected, or clears them once after the unit went away. It stays off the link while the firmware
// upgrade runs. The window thread owns the three values it reads.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "link/Pacer.h"

class Device;

class PollWorker {
  public:
    static constexpr std::chrono::milliseconds kPeriod{1000};

    PollWorker(const std::atomic<int>& connected, const std::atomic<int>& upgradeRunning,
               const std::atomic<Device*>& currentDevice, Pacer& pacer);
    ~PollWorker();
    PollWorker(const PollWorker&) = delete;
    PollWorker& operator=(const PollWorker&) = delete;

    // The first pass runs at once.
    void Start();
    // Wakes the worker from its sleep and waits for it; a poll under way finishes first.
    void Stop();
    bool Running() const { return thread_.joinable(); }

  private:
    void Run(std::stop_token stop);

    const std::atomic<int>& connected_;
    const std::atomic<int>& upgradeRunning_;
    const std::atomic<Device*>& currentDevice_;
    Pacer& pacer_;
    std::jthread thread_;
};
