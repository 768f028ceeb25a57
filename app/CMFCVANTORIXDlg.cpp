#include "app/CMFCVANTORIXDlg.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <cmath>

#include "app/AppText.h"
#include "app/CAboutDlg.h"
#include "app/CBootLoaderDlg.h"
#include "app/UpdateDialogs.h"
#include "app/WindowChrome.h"
#include "geometry/DesignSpace.h"
#include "link/HotplugSource.h"
#include "platform/AutostartEntry.h"
#include "platform/WebLink.h"
#include "render/Dashboards.h"
#include "render/Primitives.h"

namespace {

constexpr std::chrono::milliseconds kShutdownSettle{5};
const char* const kMakerSite = "https://www.vantorix.com/";

}  // namespace

CMFCVANTORIXDlg::CMFCVANTORIXDlg(HidTransport& transport, Pacer& pacer, QWidget* parent)
    : QDialog(parent),
      directUnit_(transport, pacer),
      bridgedUnit_(transport, pacer),
      pacer_(pacer),
      selection_(directUnit_, bridgedUnit_, connected_, currentDevice_),
      pollWorker_(connected_, upgradeRunning_, currentDevice_, pacer) {
    pollWorker_.SetHistory(&history_.readings());
    render::AttachDashboard(directUnit_);
    render::AttachDashboard(bridgedUnit_);
    setWindowTitle(apptext::Title());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Every pixel is drawn by the paint: no erase, so no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    assets::EnsureResources();
    setWindowIcon(QIcon(assets::ResourcePath(assets::kAppIcon)));

    pointerEcho_ = new QLineEdit(this);
    pointerEcho_->setEnabled(false);
    pointerEcho_->setVisible(false);

    // Start at the design size times the DPI scale, never larger than the screen, centred.
    const double scale = ScreenDpiScale();
    QSize size(static_cast<int>(kDesignWidth * scale), static_cast<int>(kDesignHeight * scale));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        if (size.width() > available.width() || size.height() > available.height()) {
            size = size.scaled(available.size(), Qt::KeepAspectRatio);
        }
        resize(size);
        move(available.x() + (available.width() - size.width()) / 2,
             available.y() + (available.height() - size.height()) / 2);
    } else {
        resize(size);
    }

    ownWebLink_ = std::make_unique<DesktopWebLink>();
    webLink_ = ownWebLink_.get();
    ownAutostart_ = std::make_unique<AutostartEntry>(QCoreApplication::applicationFilePath());
    autostart_ = ownAutostart_.get();

    linkCheckTimer_.setInterval(PollWorker::kPeriod);
    connect(&linkCheckTimer_, &QTimer::timeout, this, &CMFCVANTORIXDlg::OnLinkCheck);
    redrawTimer_.setInterval(kRedrawPeriodMs);
    connect(&redrawTimer_, &QTimer::timeout, this, [this] {
        TakeDecodedPage();
        ShowFrame();
    });
}

CMFCVANTORIXDlg::~CMFCVANTORIXDlg() {
    redrawTimer_.stop();
    linkCheckTimer_.stop();
    pacer_.Pause(kShutdownSettle);
    pollWorker_.Stop();
    directUnit_.hid.Close();
    // Fonts, buffers and then the bridged and direct models go with the members, in that order.
}

bool CMFCVANTORIXDlg::OnInitDialog() {
    auto* upgrade = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(upgrade, &QShortcut::activated, this, &CMFCVANTORIXDlg::OnUpgradeCommand);

    const assets::LoadHooks hooks{[this](const QString& m) { Warn(m); },
                                  [this] { endRequested_ = true; }};
    assets::LoadAllImages(directPictures_, bridgedPictures_, hooks);
    assets::LendPictures(directUnit_, directPictures_);
    assets::LendPictures(bridgedUnit_, bridgedPictures_);

    ReadClientSize();
    currentDevice_ = &bridgedUnit_;
    frame_.CreateBuffers();
    const auto sink = [this](const QString& m) { Warn(m); };
    fonts::RegisterEmbeddedFont(sink);
    frame_.CreateStartFonts();
    fonts::CheckFace(frame_.fonts().main, sink);
    frame_.EquipFonts(*currentDevice_.load());

    const ProbeResult probe = selection_.StartupProbe();
    SetUpCurrentDevice();
    Device& device = *currentDevice_.load();

    pollWorker_.Start();  // the first poll runs while the window is still coming up
    frame_.SetUp(device);
    initialised_ = 1;
    frame_.RenderBackground(device);
    redrawTimer_.start();
    linkCheckTimer_.start();
    ShowStartWithSystemFromDisk();
    NoteLinkTrouble(probe.accessDenied, probe.busy);
    return true;
}

void CMFCVANTORIXDlg::SetHotplugSource(HotplugSource* source) {
    selection_.SetNodeOf([source](const std::string& path) { return source->UnitNodeOf(path); });
    connect(source, &HotplugSource::Arrival, this, &CMFCVANTORIXDlg::OnDeviceArrival);
    connect(source, &HotplugSource::SerialPortRemoved, this, &CMFCVANTORIXDlg::OnSerialPortRemoved);
    connect(source, &HotplugSource::UnitNodeRemoved, this, &CMFCVANTORIXDlg::OnUnitNodeRemoved);
}

bool CMFCVANTORIXDlg::OnDeviceArrival() {
    if (!selection_.OnArrival()) {
        return false;
    }
    SetUpAfterProbe();
    return true;
}

void CMFCVANTORIXDlg::OnLinkCheck() {
    switch (selection_.CheckLink()) {
        case UnitSelection::LinkCheck::kNothing:
            return;
        case UnitSelection::LinkCheck::kLost:
            ShowFrame();
            return;
        case UnitSelection::LinkCheck::kProbed:
            SetUpAfterProbe();
            return;
    }
}

void CMFCVANTORIXDlg::SetUpAfterProbe() {
    Device& device = *currentDevice_.load();
    frame_.SetUp(device);
    frame_.RenderBackground(device);
    frame_.EquipFonts(device);
    ShowFrame();
    const bool notConnected = connected_.load() == 0;
    NoteLinkTrouble(notConnected && selection_.AccessDenied(), notConnected && selection_.Busy());
}

void CMFCVANTORIXDlg::OnSerialPortRemoved(const QString& portName) {
    selection_.OnSerialPortRemoved(portName);
    ShowFrame();
}

void CMFCVANTORIXDlg::OnUnitNodeRemoved(const QString& node) {
    selection_.OnUnitNodeRemoved(node);
    ShowFrame();
}

void CMFCVANTORIXDlg::SetUpCurrentDevice() {
    Device& device = *currentDevice_.load();
    frame_.SetUp(device);
    frame_.EquipFonts(device);
}

void CMFCVANTORIXDlg::OnUpgradeCommand() {
    if (currentDevice_.load() != &bridgedUnit_) {
        return;
    }
    // The flag keeps the poll worker off the channel from now until the dialog, and with it the
    // upload thread, is gone; the upload waits for a pass already under way to finish.
    upgradeRunning_.store(1);
    {
        CBootLoaderDlg dialog(bridgedUnit_, nullptr, [this] { return pollWorker_.Polling(); });
        dialog.setWindowIcon(windowIcon());
        dialog.exec();
    }
    upgradeRunning_.store(0);
}

void CMFCVANTORIXDlg::ShowAbout() {
    CAboutDlg about(this);
    about.setWindowIcon(windowIcon());
    about.exec();
}

void CMFCVANTORIXDlg::paintEvent(QPaintEvent* event) {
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
    return frame_.Compose(*currentDevice_.load(), connected_.load() == 1, lastPointerX_,
                          lastPointerY_);
}

void CMFCVANTORIXDlg::ShowFrame() {
    if (isMinimized()) {
        return;
    }
    const QRegion changed = ComposeFrame();
    if (!changed.isEmpty()) {
        update(changed);
    }
}

void CMFCVANTORIXDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (initialised_ == 0) {
        ReadClientSize();
        frame_.SetDpiScale(ScreenDpiScale());
        return;
    }
    if (width() <= 0 || height() <= 0 || isMinimized()) {
        return;
    }
    frame_.Resize(*currentDevice_.load(), static_cast<float>(width()), static_cast<float>(height()),
                  ScreenDpiScale());
    ShowFrame();
}

void CMFCVANTORIXDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return;
        case Qt::Key_Escape:
            reject();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CMFCVANTORIXDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // The frameless window is moved by its strips and resized from its top edge.
    switch (chrome::HitTest(at.x(), at.y(), width(), height())) {
        case chrome::Strip::kDrag:
            if (QWindow* handle = windowHandle()) {
                handle->startSystemMove();
            }
            return;
        case chrome::Strip::kTopSizing:
            if (QWindow* handle = windowHandle()) {
                handle->startSystemResize(Qt::TopEdge);
            }
            return;
        case chrome::Strip::kNone:
            break;
    }
    if (currentDevice_.load() == &bridgedUnit_) {
        bridgedPointer_.Press(at.x(), at.y());
    } else {
        directPointer_.Press(at.x(), at.y());
    }
}

void CMFCVANTORIXDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && currentDevice_.load() == &bridgedUnit_) {
        const QPoint at = event->position().toPoint();
        bridgedPointer_.Release(at.x(), at.y());
    }
}

void CMFCVANTORIXDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    setCursor(chrome::CursorFor(chrome::HitTest(at.x(), at.y(), width(), height())));
    pointerEcho_->setText(QStringLiteral("鼠标客户区坐标 - X: %1, Y: %2").arg(at.x()).arg(at.y()));
    lastPointerX_ = at.x();
    lastPointerY_ = at.y();
    bridgedPointer_.Move(at.x(), at.y(), currentDevice_.load() == &bridgedUnit_);
}

void CMFCVANTORIXDlg::ToggleMaximized() {
    isMaximized() ? showNormal() : showMaximized();
}

void CMFCVANTORIXDlg::Minimize() {
    showMinimized();
}

void CMFCVANTORIXDlg::Close() {
    reject();
}

void CMFCVANTORIXDlg::OpenMakerSite() {
    if (!webLink_->Open(QUrl(QString::fromLatin1(kMakerSite)))) {
        Warn(WebLinkFailureText(0));
    }
}

void CMFCVANTORIXDlg::CheckForUpdate() {
    RunUpdateCheck(*this);
}

void CMFCVANTORIXDlg::ShowStartWithSystemFromDisk() {
    bridgedUnit_.SetStartWithSystem(autostart_->Exists() ? kStartWithSystemOn
                                                         : kStartWithSystemOff);
}

void CMFCVANTORIXDlg::ApplyStartWithSystem(bool on) {
    QString failure;
    if (!autostart_->Apply(on, &failure)) {
        Warn(apptext::AutostartFailed(failure));
    }
    // The switch shows what is on disk, so it never promises a start that will not happen.
    ShowStartWithSystemFromDisk();
}

void CMFCVANTORIXDlg::RequestPage(int page, int pictureId) {
    pageBackground_.Request(page, pictureId, bridgedUnit_.currentPage());  // the timer takes it
}

void CMFCVANTORIXDlg::TakeDecodedPage() {
    std::optional<PageBackground::Ready> ready = pageBackground_.Take();
    if (!ready) {
        return;
    }
    if (ready->picture.isNull()) {
        // As any picture that cannot be loaded: say so and close. The page and its background
        // stay as they were until then.
        Warn(QString::fromUtf8(assets::kDecodeFailed));
        reject();
        return;
    }
    bridgedPictures_.background = std::move(ready->picture);
    bridgedUnit_.SetBackgroundImage(&bridgedPictures_.background);
    bridgedUnit_.ShowPage(ready->page);  // with its background, in the same step
    if (currentDevice_.load() == &bridgedUnit_) {
        frame_.RenderBackground(bridgedUnit_);
    }
    ShowFrame();
}

void CMFCVANTORIXDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    history_.AddMenuItem(menu);
    const QString aboutText = apptext::AboutMenuItem();
    if (!aboutText.isEmpty()) {
        menu.addAction(aboutText, this, &CMFCVANTORIXDlg::ShowAbout);
    }
    menu.exec(event->globalPos());
}

void CMFCVANTORIXDlg::ReadClientSize() {
    frame_.SetClientSize(static_cast<float>(width()), static_cast<float>(height()));
}

double CMFCVANTORIXDlg::ScreenDpiScale() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() / kBaseDpi : 1.0;
}

void CMFCVANTORIXDlg::NoteLinkTrouble(bool accessDenied, bool busy) {
    if (accessNotice_->ShouldShow(accessDenied)) {
        Warn(apptext::LinkAccessDenied());
    } else if (accessNotice_->ShouldShowBusy(busy && !accessDenied)) {
        Warn(apptext::LinkBusy());
    }
}

void CMFCVANTORIXDlg::Warn(const QString& message) {
    if (warn_) {
        warn_(message);
    } else {
        QMessageBox::warning(this, apptext::Title(), message);
    }
}
