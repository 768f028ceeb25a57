// The application object: picks the link, runs the main window modally and ends when it closes.
#pragma once

class CVANTORIXApp {
  public:
    // Returns the process exit code.
    int Run();
};
