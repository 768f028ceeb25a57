// SIGTERM, SIGINT and SIGHUP as stop requests. The signal handler does nothing but write the
// signal number into a pipe; a notifier on the UI thread reads it and emits StopRequested, so no
// work runs inside the handler. One object at a time owns the three signals.
#pragma once

#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <memory>

#include "platform/StopRequests.h"

class PosixStopSignals final : public StopRequests {
    Q_OBJECT
  public:
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

    // Installs the handlers; the signals' earlier handling comes back on destruction.
    explicit PosixStopSignals(QObject* parent = nullptr);
    ~PosixStopSignals() override;
    PosixStopSignals(const PosixStopSignals&) = delete;
    PosixStopSignals& operator=(const PosixStopSignals&) = delete;

    // False when the pipe could not be made: the signals then keep their default handling.
    bool Installed() const { return notifier_ != nullptr; }

  private:
    void Drain();

    int readFd_ = -1;
    int writeFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, kSignals.size()> previous_{};
};
