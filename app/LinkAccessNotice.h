// The set-up hint for a unit the system will not let the program open: shown once per run of the
// program, however often access is refused. The application owns the one instance of a run.
#pragma once

class LinkAccessNotice {
  public:
    // True when the hint is to be shown now: access was refused and it has not been shown yet.
    bool ShouldShow(bool accessDenied) {
        if (!accessDenied || shown_) {
            return false;
        }
        shown_ = true;
        return true;
    }

    // The same for a unit that another program holds.
    bool ShouldShowBusy(bool busy) {
        if (!busy || busyShown_) {
            return false;
        }
        busyShown_ = true;
        return true;
    }

  private:
    bool shown_ = false;      // UI thread only
    bool busyShown_ = false;  // UI thread only
};
