#include "platform/StopSignals.h"

#include <pthread.h>

#include <ctime>

namespace {

constexpr long kWaitSliceNs = 100'000'000;  // how soon the waiter notices its own end

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

StopSignals::StopSignals() {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    waiter_ = std::jthread([this](std::stop_token stop) { Wait(stop); });
}

StopSignals::~StopSignals() {
    waiter_.request_stop();
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::Wait(std::stop_token stop) {
    const sigset_t set = StopSet();
    const timespec slice{0, kWaitSliceNs};
    while (!stop.stop_requested()) {
        const int signal = sigtimedwait(&set, nullptr, &slice);
        if (signal > 0) {
            received_ = signal;
            source_.request_stop();
        }
    }
}
