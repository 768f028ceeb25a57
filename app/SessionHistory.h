// The window's history of the session: the ring the poll worker fills, the reading log's path, and
// the history window, one at a time (opened from the context menu, raised when already open).
#pragma once

#include <QPointer>
#include <QString>

#include "units/ReadingHistory.h"

class HistoryWindow;
class QMenu;

class SessionHistory {
  public:
    SessionHistory();
    ~SessionHistory();
    SessionHistory(const SessionHistory&) = delete;
    SessionHistory& operator=(const SessionHistory&) = delete;

    ReadingHistory& readings() { return readings_; }
    // The CSV log being written this run, which the history window offers to open.
    void SetLogPath(QString path) { logPath_ = std::move(path); }

    // "历史曲线" in the window's context menu.
    void AddMenuItem(QMenu& menu);
    // Opens the history window, or brings the open one to the front.
    HistoryWindow& Open();
    HistoryWindow* window() const;

  private:
    ReadingHistory readings_;
    QString logPath_;
    QPointer<HistoryWindow> window_;  // deletes itself when closed
};
