// Requests from outside to end the program (the session logging out, a service manager stopping
// it, Ctrl+C in a terminal). They reach the UI thread as a signal, so the program ends the same way
// as when its window closes.
#pragma once

#include <QObject>

class StopRequests : public QObject {
    Q_OBJECT
  public:
    explicit StopRequests(QObject* parent = nullptr) : QObject(parent) {}
    ~StopRequests() override = default;

  signals:
    // Emitted on the thread the source lives on; `reason` is the system's code for the request.
    void StopRequested(int reason);
};
