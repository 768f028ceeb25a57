// The application object: picks the link, runs the main window modally and ends when it closes.
#pragma once

#include <QString>
#include "app/LinkAccessNotice.h"

class CVANTORIXApp {
  public:
    // With a path, every poll of the window also appends a row to this CSV file.
    void SetLogPath(QString path) { logPath_ = std::move(path); }
    // Returns the process exit code.
    int Run();

  private:
    LinkAccessNotice accessNotice_;  // the set-up hint is shown once per run
    QString logPath_;
};
