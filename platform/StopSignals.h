// Turns SIGINT and SIGTERM into a stop request that the terminal modes can wait on. While an object
// lives, both signals are blocked in the thread that made it and in every thread started after,
// and one thread of its own takes them, so no code runs inside a signal handler.
#pragma once

#include <atomic>
#include <csignal>
#include <stop_token>
#include <thread>

class StopSignals {
  public:
    // Make it before any other thread starts, so that all of them leave the signals to it.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    std::stop_token Token() const { return source_.get_token(); }
    // The signal that asked to stop, or 0.
    int Received() const { return received_.load(); }

  private:
    void Wait(std::stop_token stop);

    sigset_t previousMask_{};
    std::stop_source source_;
    std::atomic<int> received_{0};
    std::jthread waiter_;  // last member: joins before the rest goes away
};
