/*
 * Runs the firmware upgrade dialog. OnLoadFile sets the image's path, and OnDownload opens the
 * image and starts UpgradeThread on a jthread. A 20 ms timer on the dialog's thread then moves the
 * thread's status and progress from the mailbox into the widgets. The two threads share only the
 * mailbox, guarded by its mutex, and the atomics running_, succeeded_ and closed_. Closing sets
 * closed_ and requests a stop, and the destructor joins the thread before closing the log and the
 * image it used.
 */
#include "app/CBootLoaderDlg.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <optional>
#include <utility>

#include "firmware/FirmwareUpload.h"
#include "firmware/UpgradeText.h"
#include "units/DeviceHID.h"

namespace {

using namespace std::chrono_literals;

// Geometry in dialog units (a quarter of the average character width, an eighth of the height).
struct DialogUnits {
    // Converted to pixels in PlaceControls, from the dialog's font.
    int x, y, width, height;
};
constexpr DialogUnits kDialogSize{0, 0, 311, 184};
constexpr DialogUnits kStatusLine{43, 14, 223, 47};
constexpr DialogUnits kLoadButton{35, 73, 232, 14};
constexpr DialogUnits kDownloadButton{34, 95, 233, 14};
constexpr DialogUnits kProgressBar{34, 117, 233, 12};
constexpr int kHorizontalUnitsPerChar = 4;
constexpr int kVerticalUnitsPerLine = 8;
constexpr int kProgressMaximum = 100;
// How often WaitForQuietLink checks whether the poll worker has left the channel.
constexpr std::chrono::milliseconds kQuietLinkPoll{10};
// How often TakeUpdates drains the mailbox while an upload runs.
constexpr std::chrono::milliseconds kUpdatePeriod{20};

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The upload's view: leaves every update in the dialog's mailbox for the dialog's thread to take.
class DialogView final : public UpgradeView {
  public:
    explicit DialogView(CBootLoaderDlg::Mailbox& mailbox) : mailbox_(mailbox) {}

    // Only the latest status is kept: two lines written between timer ticks show just the second.
    void ShowStatus(const std::string& text, Line) override {
        std::lock_guard lock(mailbox_.mutex);
        mailbox_.status = text;
    }
    void ShowProgress(float percent) override {
        std::lock_guard lock(mailbox_.mutex);
        // Rounded to a whole percent, so 42.6 becomes 43.
        mailbox_.progress = static_cast<int>(std::lround(percent));
    }

  private:
    CBootLoaderDlg::Mailbox& mailbox_;
};

}  // namespace

CBootLoaderDlg::CBootLoaderDlg(DeviceHID& unit, QWidget* parent, std::function<bool()> linkBusy)
    : QDialog(parent), unit_(unit), linkBusy_(std::move(linkBusy)) {
    setWindowTitle(Text(upgrade::text::kDialogTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    status_ = new QLabel(Text(upgrade::text::kChooseFile), this);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_->setWordWrap(true);
    load_ = new QPushButton(Text(upgrade::text::kLoadButton), this);
    load_->setDefault(true);
    download_ = new QPushButton(Text(upgrade::text::kDownloadButton), this);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, kProgressMaximum);
    progress_->setValue(0);
    PlaceControls();
    updates_.setInterval(kUpdatePeriod);
    connect(&updates_, &QTimer::timeout, this, &CBootLoaderDlg::TakeUpdates);
    connect(load_, &QPushButton::clicked, this, &CBootLoaderDlg::OnLoadFile);
    connect(download_, &QPushButton::clicked, this, &CBootLoaderDlg::OnDownload);
}

CBootLoaderDlg::~CBootLoaderDlg() {
    // closed_ is set first so that a racing timer tick shows nothing. The stop request then ends
    // any wait, and the join makes sure the thread is gone before the log and image it used are
    // closed.
    closed_.store(true);
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    log_.Close();
    image_.Close();
}

void CBootLoaderDlg::PlaceControls() {
    const QFontMetrics metrics(font());
    const auto place = [&](QWidget* widget, const DialogUnits& du) {
        // A horizontal unit is a quarter of the average character width and a vertical unit an
        // eighth of the line height. With 8 and 16 pixels a unit is 2 by 2, so the dialog's 311 by
        // 184 units become 622 by 368 pixels.
        const double unitX = metrics.averageCharWidth() / double{kHorizontalUnitsPerChar};
        const double unitY = metrics.height() / double{kVerticalUnitsPerLine};
        widget->setGeometry(static_cast<int>(du.x * unitX), static_cast<int>(du.y * unitY),
                            static_cast<int>(du.width * unitX),
                            static_cast<int>(du.height * unitY));
    };
    place(status_, kStatusLine);
    place(load_, kLoadButton);
    place(download_, kDownloadButton);
    place(progress_, kProgressBar);
    const double unitX = metrics.averageCharWidth() / double{kHorizontalUnitsPerChar};
    const double unitY = metrics.height() / double{kVerticalUnitsPerLine};
    setFixedSize(static_cast<int>(kDialogSize.width * unitX),
                 static_cast<int>(kDialogSize.height * unitY));
}

QString CBootLoaderDlg::ChooseFile() {
    // A test chooser replaces the modal file dialog entirely.
    if (chooser_) {
        return chooser_(this);
    }
    QFileDialog dialog(this, Text(upgrade::text::kOpenTitle), QString(),
                       Text(upgrade::text::kOpenFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("hex"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void CBootLoaderDlg::OnLoadFile() {
    // While an upload runs, the image belongs to its thread, so its path is left alone.
    if (running_.load()) {
        return;
    }
    const QString chosen = ChooseFile();
    if (chosen.isEmpty()) {
        return;
    }
    const QString full = QFileInfo(chosen).absoluteFilePath();
    // QFile::encodeName gives the path as the file system's local 8-bit bytes before it goes to
    // std::filesystem.
    image_.SetPath(std::filesystem::path(QFile::encodeName(full).toStdString()));
    status_->setText(QDir::toNativeSeparators(full));
}

void CBootLoaderDlg::OnDownload() {
    // An upload still under way keeps the image; its thread is the only one touching it.
    if (running_.load() || !image_.Open()) {
        return;
    }
    // Joined here so that assigning the new jthread below never waits on a live one. running_ is
    // false, so the old thread has finished its work.
    if (thread_.joinable()) {
        thread_.join();  // the last upload has ended; its thread is on its way out
    }
    SetButtonsEnabled(false);
    progress_->setValue(0);
    succeeded_.store(false);
    {
        std::lock_guard lock(mailbox_.mutex);
        // Nothing left over from the last upload.
        mailbox_.status.reset();
        mailbox_.progress = -1;
        mailbox_.finished = false;
    }
    // Set before the thread starts, so a second click on either button returns early.
    running_.store(true);
    updates_.start();
    thread_ = std::jthread([this](std::stop_token stop) { UpgradeThread(stop); });
}

void CBootLoaderDlg::WaitForQuietLink(std::stop_token stop) {
    // An empty linkBusy_ means no wait. Each pass pauses 10 ms through the pacer, and the stop
    // token cuts the pause short.
    while (linkBusy_ && linkBusy_() && !stop.stop_requested()) {
        unit_.hid.pacer().Pause(kQuietLinkPoll, stop);
    }
}

void CBootLoaderDlg::UpgradeThread(std::stop_token stop) {
    WaitForQuietLink(stop);
    DialogView view(mailbox_);
    UpgradeSession session{image_, unit_.hid, log_, view, unit_.ReportedModel(), stop};
    // succeeded_ is stored before finished is posted, so a tick that sees finished also sees the
    // result.
    succeeded_.store(DoUpgrade(session) == UpgradeOutcome::kDone);
    {
        std::lock_guard lock(mailbox_.mutex);
        mailbox_.finished = true;
    }
    running_.store(false);
}

void CBootLoaderDlg::TakeUpdates() {
    std::optional<std::string> status;
    // -1 and an empty status mean nothing new since the last tick.
    int progress = -1;
    bool finished = false;
    {
        std::lock_guard lock(mailbox_.mutex);
        // Each exchange takes the value and resets it, so an update is shown at most once.
        status = std::exchange(mailbox_.status, std::nullopt);
        progress = std::exchange(mailbox_.progress, -1);
        finished = std::exchange(mailbox_.finished, false);
    }
    // Checked after draining, so a closed dialog also stops its timer on the next tick.
    if (closed_.load()) {
        updates_.stop();
        return;  // a closed dialog shows nothing more
    }
    if (status) {
        status_->setText(QString::fromStdString(*status));
    }
    if (progress >= 0) {
        progress_->setValue(progress);
    }
    if (finished) {
        // The upload has ended, so the timer stops polling and the buttons come back.
        updates_.stop();
        SetButtonsEnabled(true);
    }
}

void CBootLoaderDlg::done(int result) {
    // The dialog goes away: the upload stops before its next frame, and nothing more is shown.
    closed_.store(true);
    updates_.stop();
    // A jthread with no thread ignores the stop request, so this also holds when no upload was
    // ever started.
    thread_.request_stop();
    QDialog::done(result);
}

void CBootLoaderDlg::SetButtonsEnabled(bool enabled) {
    load_->setEnabled(enabled);
    download_->setEnabled(enabled);
}

QString CBootLoaderDlg::StatusText() const {
    return status_->text();
}

int CBootLoaderDlg::ProgressPercent() const {
    return progress_->value();
}

bool CBootLoaderDlg::ButtonsEnabled() const {
    return load_->isEnabled() && download_->isEnabled();
}
