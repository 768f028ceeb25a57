// The application object: picks the link, runs the main window modally and ends when it closes.
#pragma once

#include "app/LinkAccessNotice.h"

class CVANTORIXApp {
  public:
    // Returns the process exit code.
    int Run();

  private:
    LinkAccessNotice accessNotice_;  // the set-up hint is shown once per run
};
