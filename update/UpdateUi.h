// What the update check needs from the window: message boxes, the one question, a way to wait for
// a download or for long work while the window keeps painting, and the program's end.
#pragma once

#include <QString>
#include <functional>

#include "update/PackageDownload.h"

class UpdateUi {
  public:
    virtual ~UpdateUi() = default;
    // An OK box with the warning icon.
    virtual void Warn(const QString& text) = 0;
    // The Yes/No question with the information icon; true for Yes.
    virtual bool Ask(const QString& text) = 0;
    // Starts the download and returns when it has finished, showing its progress; the user may
    // cancel it.
    virtual void Follow(download::PackageDownload& download) = 0;
    // Runs `work` off the window thread and returns when it is done.
    virtual void RunAside(const std::function<void()>& work) = 0;
    // The restart script runs: end the program the ordinary way.
    virtual void EndProgram() = 0;
};
