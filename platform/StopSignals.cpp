/*
 * Turns the three stop signals into one request, delivered both as a stop on source_ and as
 * StopRequested on the owning thread. The handler writes the signal number into the signal pipe.
 * Watch, on its own thread, reads it, records the first number in received_ and writes a byte into
 * the notify pipe, whose notifier then calls DeliverRequest. The wake pipe only serves to end
 * Watch's blocking poll on destruction.
 */
#include "platform/StopSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The only state the handler touches: the pipe's write end.
std::atomic<int> gSignalWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "used inside a signal handler");

// Only write, which may be called in a handler, runs here; errno is restored because the
// interrupted code may still read it.
extern "C" void OnStopSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = gSignalWrite.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending request: dropping this one loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool MakePipe(int& readEnd, int& writeEnd) {
    int fds[2];
    // Non-blocking, so the handler never waits on a full pipe and each read loop stops once its
    // pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

// The handlers are installed last, after the write end is published and the watcher runs, so a
// caught signal always has a reader.
StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    if (!MakePipe(signalRead_, signalWrite_) || !MakePipe(wakeRead_, wakeWrite_) ||
        !MakePipe(notifyRead_, notifyWrite_)) {
        for (int* fd : {&signalRead_, &signalWrite_, &wakeRead_, &wakeWrite_, &notifyRead_}) {
            CloseFd(*fd);
        }
        return;
    }
    installed_ = true;
    notifier_ = new QSocketNotifier(notifyRead_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::DeliverRequest);
    gSignalWrite.store(signalWrite_);
    watcher_ = std::jthread([this](std::stop_token stop) { Watch(stop); });

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // system calls the signal interrupts carry on
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previous_[i]);
    }
}

StopSignals::~StopSignals() {
    if (!installed_) {
        return;
    }
    // Handlers go back first and the write end is withdrawn, so no signal writes into a pipe about
    // to close; the wake byte then ends the poll, which would otherwise block forever.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    gSignalWrite.store(-1);
    watcher_.request_stop();
    const unsigned char wake = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &wake, 1);
    watcher_.join();
    delete notifier_;  // before its descriptor closes
    for (int* fd :
         {&signalRead_, &signalWrite_, &wakeRead_, &wakeWrite_, &notifyRead_, &notifyWrite_}) {
        CloseFd(*fd);
    }
}

void StopSignals::Watch(std::stop_token stop) {
    pollfd fds[] = {{signalRead_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    while (!stop.stop_requested()) {
        if (::poll(fds, 2, -1) < 0) {
            continue;  // interrupted: look again
        }
        unsigned char pending[16];
        ssize_t count = 0;
        while ((count = ::read(signalRead_, pending, sizeof pending)) > 0) {
            int expected = 0;
            // The first signal is the request; those after it add nothing.
            if (received_.compare_exchange_strong(expected, pending[0])) {
                source_.request_stop();
                const unsigned char ready = 1;
                [[maybe_unused]] const ssize_t written = ::write(notifyWrite_, &ready, 1);
            }
        }
    }
}

void StopSignals::DeliverRequest() {
    unsigned char drained[16];
    // Emptying the pipe stops the notifier from firing again; delivered_ still keeps the emit to
    // one.
    while (::read(notifyRead_, drained, sizeof drained) > 0) {
    }
    if (!delivered_ && received_.load() != 0) {
        delivered_ = true;
        emit StopRequested(received_.load());
    }
}
