/*
 * Implements the updater's UI hooks with Qt dialogs over the main window. One progress dialog is
 * made on first use and reused for both the download and the background check, and message boxes
 * hide it first. Follow and RunAside each spin a local event loop until their work ends, so the
 * window keeps painting under the window-modal dialog. RunUpdateCheck joins this UI and a
 * shell-script restart launcher into one update check.
 */
#include "app/UpdateDialogs.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

#include "app/AppText.h"
#include "platform/RestartScript.h"
#include "update/CFileAutoUpdate.h"
#include "update/UpdateText.h"

namespace {
constexpr int kProgressSteps = 1000;  // the bar's resolution; byte counts can exceed int
}

WindowUpdateUi::WindowUpdateUi(QDialog& window) : window_(window) {}

WindowUpdateUi::~WindowUpdateUi() = default;

QProgressDialog& WindowUpdateUi::Progress() {
    if (!progress_) {
        progress_ = std::make_unique<QProgressDialog>(&window_);
        progress_->setWindowTitle(apptext::Title());
        progress_->setWindowModality(Qt::WindowModal);
        // The dialog is shown at once, and it is kept up and at its value when it reaches the
        // maximum, because the same dialog moves on to the check.
        progress_->setMinimumDuration(0);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setMinimumWidth(360);
    }
    return *progress_;
}

void WindowUpdateUi::HideProgress() {
    if (progress_) {
        progress_->hide();
    }
}

void WindowUpdateUi::Warn(const QString& text) {
    HideProgress();
    QMessageBox::warning(&window_, apptext::Title(), text);
}

bool WindowUpdateUi::Ask(const QString& text) {
    HideProgress();
    QMessageBox box(QMessageBox::Information, apptext::Title(), text,
                    QMessageBox::Yes | QMessageBox::No, &window_);
    return box.exec() == QMessageBox::Yes;
}

void WindowUpdateUi::Follow(download::PackageDownload& download) {
    QProgressDialog& dialog = Progress();
    auto* cancel = new QPushButton(updatetext::Cancel());
    dialog.setCancelButton(cancel);  // the dialog owns it
    dialog.setLabelText(updatetext::Downloading(0, -1));
    // A zero range shows a busy bar until the first progress report with a known total.
    dialog.setRange(0, 0);
    dialog.setValue(0);
    dialog.show();

    QEventLoop loop;
    const auto onProgress = [&dialog](qint64 received, qint64 total) {
        dialog.setLabelText(updatetext::Downloading(received, total));
        if (total > 0) {
            dialog.setRange(0, kProgressSteps);
            // The value is scaled in 64 bits before the cast: 5,000,000 of 20,000,000 bytes gives
            // 5,000,000*1000/20,000,000 = 250.
            dialog.setValue(static_cast<int>(received * kProgressSteps / total));
        }
    };
    QObject::connect(&download, &download::PackageDownload::Progress, &dialog, onProgress);
    QObject::connect(&download, &download::PackageDownload::Finished, &loop, &QEventLoop::quit);
    const auto cancelled = QObject::connect(&dialog, &QProgressDialog::canceled, &download,
                                            &download::PackageDownload::Cancel);
    download.Start();
    // Start may finish at once; a loop entered after Finished has fired would never be quit.
    if (download.outcome() == download::Outcome::kRunning) {
        loop.exec();
    }
    // These links end here so that later signals from the download do not reach this dialog.
    QObject::disconnect(cancelled);
    download.disconnect(&dialog);
}

void WindowUpdateUi::RunAside(const std::function<void()>& work) {
    QProgressDialog& dialog = Progress();
    dialog.setCancelButton(nullptr);  // unpacking is short and bounded by the package limits
    dialog.setLabelText(updatetext::Checking());
    dialog.setRange(0, 0);
    dialog.show();
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(work));
    // The work runs on the thread pool while the loop keeps the window painting until it ends.
    if (!watcher.isFinished()) {
        loop.exec();
    }
}

void WindowUpdateUi::EndProgram() {
    HideProgress();
    window_.reject();  // the ordinary shutdown: poll worker stopped, units released
}

void RunUpdateCheck(QDialog& window) {
    WindowUpdateUi ui(window);
    restart::ShellScriptLauncher launcher;
    CFileAutoUpdate update(UpdateSettings::FromEnvironment(), ui, launcher);
    update.CheckForUpdate();
}
