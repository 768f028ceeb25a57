/*
 * Runs the main window. It owns both unit models, the unit watcher, the poll worker and the frame;
 * the constructor wires them and OnInitDialog brings them up. A timer then applies any decoded
 * page and redraws, composing only the changed region, which paintEvent presents. currentDevice_
 * and connected_ are handed by reference to the watcher and the poll worker. Pointer input goes
 * through pointer_, the context menu goes to the window menu, and F5 starts the upgrade for the
 * bridged unit.
 */
#include "app/CMFCVANTORIXDlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QShortcut>

#include "app/AppText.h"
#include "app/UpgradeLaunch.h"
#include "app/WindowChrome.h"
#include "app/WindowMenu.h"
#include "render/Dashboards.h"

CMFCVANTORIXDlg::CMFCVANTORIXDlg(HidTransport& transport, Pacer& pacer, QWidget* parent)
    : QDialog(parent),
      directUnit_(transport, pacer),
      bridgedUnit_(transport, pacer),
      pacer_(pacer),
      unitWatch_(directUnit_, bridgedUnit_, connected_, currentDevice_, frame_,
                 {[this] { ShowFrame(); }, [this](const QString& m) { Warn(m); }}),
      pollWorker_(connected_, upgradeRunning_, currentDevice_, pacer) {
    // The poll worker is given a pointer to the history's readings.
    pollWorker_.SetHistory(&history_.readings());
    render::AttachDashboard(directUnit_);
    render::AttachDashboard(bridgedUnit_);
    setWindowTitle(apptext::Title());
    chrome::MakeFrameless(*this);
    assets::EnsureResources();
    setWindowIcon(QIcon(assets::ResourcePath(assets::kAppIcon)));
    chrome::PlaceAtStart(*this, kDesignWidth, kDesignHeight,
                         chrome::ScreenDpiScale(*this, kBaseDpi));

    // Each tick first applies a finished page decode, then redraws what changed.
    redrawTimer_.setInterval(kRedrawPeriodMs);
    connect(&redrawTimer_, &QTimer::timeout, this, [this] {
        TakeDecodedPage();
        ShowFrame();
    });
}

CMFCVANTORIXDlg::~CMFCVANTORIXDlg() {
    // Teardown runs in this order: redraws stop, the watcher stops, the pacer waits for traffic to
    // settle, and the poll worker stops. Only then is the device closed, so no thread is still
    // using the channel.
    redrawTimer_.stop();
    unitWatch_.Stop();
    pacer_.Pause(kShutdownSettle);
    pollWorker_.Stop();
    directUnit_.hid.Close();
    // Fonts, buffers and then the bridged and direct models go with the members, in that order.
}

bool CMFCVANTORIXDlg::OnInitDialog() {
    auto* upgrade = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(upgrade, &QShortcut::activated, this, &CMFCVANTORIXDlg::OnUpgradeCommand);

    // A failed picture shows its message and marks the end as requested.
    const assets::LoadHooks hooks{[this](const QString& m) { Warn(m); },
                                  [this] { endRequested_ = true; }};
    // Pictures are loaded before they are lent, since lending takes pointers to the set's images.
    assets::LoadAllImages(directPictures_, bridgedPictures_, hooks);
    assets::LendPictures(directUnit_, directPictures_);
    assets::LendPictures(bridgedUnit_, bridgedPictures_);

    ReadClientSize();
    // The bridged unit is the one shown until the start-up probe decides otherwise.
    currentDevice_ = &bridgedUnit_;
    frame_.CreateBuffers();
    const auto sink = [this](const QString& m) { Warn(m); };
    fonts::RegisterEmbeddedFont(sink);
    frame_.CreateStartFonts();
    fonts::CheckFace(frame_.fonts().main, sink);
    frame_.EquipFonts(*currentDevice_.load());

    // The watcher holds currentDevice_ by reference, so the device is read again after the probe.
    const ProbeResult probe = unitWatch_.StartupProbe();
    Device& device = *currentDevice_.load();
    frame_.SetUp(device);
    frame_.EquipFonts(device);

    pollWorker_.Start();  // the first poll runs while the window is still coming up
    frame_.SetUp(device);
    // From here on, resizeEvent relays out the frame instead of only recording the size.
    initialised_ = 1;
    frame_.RenderBackground(device);
    redrawTimer_.start();
    unitWatch_.Start();
    actions_.ShowStartWithSystemFromDisk();
    // Link trouble is reported last, once the window and its timer are running.
    unitWatch_.NoteLinkTrouble(probe.accessDenied, probe.busy);
    return true;
}

void CMFCVANTORIXDlg::OnUpgradeCommand() {
    // F5 does nothing while the direct unit is shown.
    if (currentDevice_.load() == &bridgedUnit_) {
        RunFirmwareUpgrade(bridgedUnit_, upgradeRunning_, pollWorker_, windowIcon());
    }
}

void CMFCVANTORIXDlg::paintEvent(QPaintEvent* event) {
    // There is nothing to present while the window is minimized or before the buffers exist.
    if (isMinimized() || frame_.composition().isNull()) {
        return;
    }
    if (frame_.WholeFramePending()) {
        ComposeFrame();  // the first show, before the timer's first frame
    }
    QPainter window(this);
    frame_.Present(window, event->region());
}

QRegion CMFCVANTORIXDlg::ComposeFrame() {
    const QPoint pointer = pointer_.last();
    // connected_ equal to 1 draws the linked state; any other value draws the unlinked state.
    return frame_.Compose(*currentDevice_.load(), connected_.load() == 1, pointer.x(), pointer.y());
}

void CMFCVANTORIXDlg::ShowFrame() {
    if (isMinimized()) {
        return;
    }
    const QRegion changed = ComposeFrame();
    // An empty region means nothing changed, so no repaint is queued.
    if (!changed.isEmpty()) {
        update(changed);
    }
}

void CMFCVANTORIXDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Before OnInitDialog has set up a device, only the size and the DPI scale are kept.
    if (initialised_ == 0) {
        ReadClientSize();
        frame_.SetDpiScale(chrome::ScreenDpiScale(*this, kBaseDpi));
        return;
    }
    // A zero-size or minimized window is skipped rather than laid out.
    if (width() <= 0 || height() <= 0 || isMinimized()) {
        return;
    }
    frame_.Resize(*currentDevice_.load(), static_cast<float>(width()), static_cast<float>(height()),
                  chrome::ScreenDpiScale(*this, kBaseDpi));
    ShowFrame();
}

void CMFCVANTORIXDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter accepts and Escape rejects the dialog; other keys go on to QDialog.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        accept();
    } else if (key == Qt::Key_Escape) {
        reject();
    } else {
        QDialog::keyPressEvent(event);
    }
}

void CMFCVANTORIXDlg::mousePressEvent(QMouseEvent* event) {
    // Only the left button drives the dashboard; other buttons go on to QDialog.
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    pointer_.Press(event->position().toPoint());
}

void CMFCVANTORIXDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pointer_.Release(event->position().toPoint());
    }
}

void CMFCVANTORIXDlg::mouseMoveEvent(QMouseEvent* event) {
    pointer_.Move(event->position().toPoint());
}

void CMFCVANTORIXDlg::contextMenuEvent(QContextMenuEvent* event) {
    ExecWindowMenu(*this, event->globalPos(), &history_);
}

void CMFCVANTORIXDlg::TakeDecodedPage() {
    const PageSwitch::Outcome outcome = pages_.TakeDecoded();
    // A page background that fails to decode ends the window.
    if (outcome == PageSwitch::Outcome::kDecodeFailed) {
        // As any picture that cannot be loaded: say so and close.
        Warn(QString::fromUtf8(assets::kDecodeFailed));
        reject();
    } else if (outcome == PageSwitch::Outcome::kSwitched) {
        // The background is rendered again only when the bridged unit is the one shown.
        if (currentDevice_.load() == &bridgedUnit_) {
            frame_.RenderBackground(bridgedUnit_);
        }
        ShowFrame();
    }
}

void CMFCVANTORIXDlg::ReadClientSize() {
    frame_.SetClientSize(static_cast<float>(width()), static_cast<float>(height()));
}

void CMFCVANTORIXDlg::Warn(const QString& message) {
    // A test sink, when set, replaces the modal message box.
    if (warn_) {
        warn_(message);
    } else {
        QMessageBox::warning(this, apptext::Title(), message);
    }
}
