// The window's side of the self-update: message boxes with the program's title, the Yes/No
// question, and a modal progress dialog while the package downloads (bytes, cancel) and while it is
// checked, so the window keeps painting and takes no other input meanwhile.
#pragma once

#include <QDialog>
#include <memory>

#include "update/UpdateUi.h"

class QProgressDialog;

class WindowUpdateUi final : public UpdateUi {
  public:
    explicit WindowUpdateUi(QDialog& window);
    ~WindowUpdateUi() override;

    void Warn(const QString& text) override;
    bool Ask(const QString& text) override;
    void Follow(download::PackageDownload& download) override;
    void RunAside(const std::function<void()>& work) override;
    void EndProgram() override;

  private:
    QProgressDialog& Progress();
    void HideProgress();

    QDialog& window_;
    std::unique_ptr<QProgressDialog> progress_;
};

// The update button: one whole check, as the window's release handler runs it.
void RunUpdateCheck(QDialog& window);
