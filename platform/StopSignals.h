// SIGTERM, SIGINT and SIGHUP as one stop request: the session logging out, a service manager
// stopping the program, Ctrl+C or a closed terminal. The handler does nothing but write the signal
// number into a pipe; a thread of this object's own reads it and turns the first one into the
// request, both as a stop token (for code that waits: the terminal modes, an upload) and as
// StopRequested on the thread the object lives on (for an event loop: the window). The watcher
// hands the request to that thread through a second pipe, which the thread's event loop watches.
//
// One object at a time owns the three signals; their earlier handling comes back when it goes.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <csignal>
#include <stop_token>
#include <thread>

class StopSignals final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the pipes could not be made: the signals then keep their default handling.
    bool Installed() const { return installed_; }
    std::stop_token Token() const { return source_.get_token(); }
    // The signal that asked to stop, or 0.
    int Received() const { return received_.load(); }

  signals:
    // Once, however many signals come; delivered through the event loop of the object's thread.
    void StopRequested(int signalNumber);

  private:
    void Watch(std::stop_token stop);
    void DeliverRequest();

    bool installed_ = false;
    int signalRead_ = -1;
    int signalWrite_ = -1;
    int wakeRead_ = -1;  // the watcher's own end: written once when the object goes
    int wakeWrite_ = -1;
    int notifyRead_ = -1;  // watcher to this object's thread: a request is waiting
    int notifyWrite_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool delivered_ = false;  // touched only on this object's thread
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::stop_source source_;
    std::atomic<int> received_{0};
    std::jthread watcher_;  // last member: joined before the rest goes away
};
