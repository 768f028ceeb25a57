#include "app/PollWorker.h"

#include "units/Device.h"
#include "units/ReadingHistory.h"

PollWorker::PollWorker(const std::atomic<int>& connected, const std::atomic<int>& upgradeRunning,
                       const std::atomic<Device*>& currentDevice, Pacer& pacer)
    : connected_(connected),
      upgradeRunning_(upgradeRunning),
      currentDevice_(currentDevice),
      pacer_(pacer) {}

PollWorker::~PollWorker() {
    Stop();
}

void PollWorker::Start() {
    if (!thread_.joinable()) {
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
}

void PollWorker::Stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void PollWorker::Run(std::stop_token stop) {
    bool resetDone = false;
    while (!stop.stop_requested()) {
        polling_.store(1);
        if (upgradeRunning_.load() == 0) {
            // Read afresh each pass, so a switch of unit takes effect at the next one.
            Device* device = currentDevice_.load();
            if (device != nullptr && connected_.load() == 1) {
                // A stop request ends the poll between reports: at most the report being
                // written (up to the backend's write time-out on a stalled unit) is waited for.
                std::stop_callback giveUp(stop, [device] { device->hid.StopWrites(); });
                device->Poll();
                if (history_ != nullptr) {
                    history_->Record(*device,
                                     std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
                }
                if (afterPoll_) {
                    afterPoll_(*device);
                }
                resetDone = false;
            } else if (device != nullptr && !resetDone) {
                device->ResetReadings();
                resetDone = true;
            }
        }
        polling_.store(0);
        if (!pacer_.Pause(kPeriod, stop)) {
            break;
        }
    }
}
