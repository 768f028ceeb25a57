// Every fixed pause of the program goes through one Pacer, so that tests and benchmarks can run the
// same code without sleeping and still see which pauses were asked for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

class Pacer {
  public:
    virtual ~Pacer() = default;
    // Waits at least `duration`, or less only when `stop` is requested. False when stopped.
    virtual bool Pause(std::chrono::milliseconds duration, std::stop_token stop = {}) = 0;
};

// The program's pacer: really waits, never shorter than asked.
class SleepingPacer final : public Pacer {
  public:
    bool Pause(std::chrono::milliseconds duration, std::stop_token stop = {}) override;

  private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
};

// Takes no time: each pause is recorded, then `settle` runs, which lets a simulated device finish
// answering what was sent before the caller looks at the reply.
class ZeroTimePacer : public Pacer {
  public:
    explicit ZeroTimePacer(std::function<void()> settle = {}) : settle_(std::move(settle)) {}
    bool Pause(std::chrono::milliseconds duration, std::stop_token stop = {}) override;

    void SetSettle(std::function<void()> settle);
    void SetRecording(bool on);
    std::vector<std::chrono::milliseconds> Pauses() const;  // in the order asked for
    void ClearPauses();
    std::chrono::milliseconds Total() const;  // virtual time spent pausing

  private:
    mutable std::mutex mutex_;
    std::function<void()> settle_;
    bool recording_ = true;
    std::vector<std::chrono::milliseconds> pauses_;
    std::chrono::milliseconds total_{0};
};
