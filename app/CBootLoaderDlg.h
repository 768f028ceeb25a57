// The firmware upgrade dialog "电源在线升级": the user picks a HEX image and starts the upload to
// the bridged unit, which runs on a thread of its own. A status line shows every step, a progress
// bar follows the frames, and "BootLog.txt" keeps the last upload's steps.
//
// Closing the dialog never kills a thread: it asks the upload to stop, which it does before the
// next frame or at once from any wait, and the destructor joins it. The upload thread never touches
// a widget: it leaves its updates in a guarded mailbox that a timer on the dialog's thread takes;
// a closed dialog takes nothing more.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "firmware/BootLog.h"
#include "firmware/CHexFile.h"

class DeviceHID;
class QLabel;
class QProgressBar;
class QPushButton;

class CBootLoaderDlg : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kLoadButtonId = 1006;
    static constexpr int kDownloadButtonId = 1007;

    // `linkBusy` says whether the poll worker may still be on the unit's channel (a pass begun
    // before the dialog opened); the upload starts its traffic only once it is false.
    explicit CBootLoaderDlg(DeviceHID& unit, QWidget* parent = nullptr,
                            std::function<bool()> linkBusy = {});
    ~CBootLoaderDlg() override;

    // "载入更新文件": the file-open dialog; the chosen path becomes the image's.
    void OnLoadFile();
    // "下载": opens the image and starts the upload; nothing when it cannot be opened.
    void OnDownload();

    // Replaces the file-open dialog (tests); returns the chosen path or an empty string.
    void SetFileChooser(std::function<QString(QWidget*)> chooser) { chooser_ = std::move(chooser); }
    bool UploadRunning() const { return running_.load(); }
    // The last upload's result; meaningful once it has ended (the buttons are back).
    bool LastUploadSucceeded() const { return succeeded_.load(); }
    QString StatusText() const;
    int ProgressPercent() const;
    bool ButtonsEnabled() const;

    void done(int result) override;

    // What the upload thread leaves for the dialog's thread: the latest status line and progress,
    // and whether the upload has ended. Taken by a timer while an upload runs.
    struct Mailbox {
        std::mutex mutex;
        std::optional<std::string> status;  // UTF-8
        int progress = -1;                  // percent; -1 when unchanged
        bool finished = false;
    };

  private:
    void UpgradeThread(std::stop_token stop);
    void WaitForQuietLink(std::stop_token stop);
    QString ChooseFile();
    void PlaceControls();
    void SetButtonsEnabled(bool enabled);
    void TakeUpdates();

    DeviceHID& unit_;
    std::function<bool()> linkBusy_;
    std::function<QString(QWidget*)> chooser_;
    CHexFile image_;
    BootLog log_;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* download_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> succeeded_{false};
    std::atomic<bool> closed_{false};
    Mailbox mailbox_;
    QTimer updates_;
    std::jthread thread_;  // last: joined before the members it uses go away
};
