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
#include "app/WindowChrome.h"
#include "geometry/DesignSpace.h"
#include "platform/AutostartEntry.h"
#include "platform/HotplugSource.h"
#include "platform/WebLink.h"
#include "render/Dashboards.h"
#include "render/FramePainter.h"
#include "render/Primitives.h"

namespace {

constexpr std::chrono::milliseconds kShutdownSettle{5};

// Design-space places of the direct unit's own controls in its background picture.
constexpr Rect kDirectClearButton{1012, 118, 1072, 142};
// Right of the bottom drag strip, which would otherwise take the press.
constexpr Rect kDirectWebLink{936, 688, 1100, 712};  // the maker's address
const char* const kMakerSite = "https://www.vantorix.com/";

constexpr int kKnobGrab = 16;  // client pixels to each side of the knob
constexpr int kDragging = kSliderDragging;
constexpr int kIdle = kSliderIdle;

}  // namespace

CMFCVANTORIXDlg::CMFCVANTORIXDlg(HidTransport& transport, Pacer& pacer, QWidget* parent)
    : QDialog(parent),
      directUnit_(transport, pacer),
      bridgedUnit_(transport, pacer),
      pacer_(pacer),
      selection_(directUnit_, bridgedUnit_, connected_, currentDevice_),
      pollWorker_(connected_, upgradeRunning_, currentDevice_, pacer) {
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

    redrawTimer_.setInterval(kRedrawPeriodMs);
    connect(&redrawTimer_, &QTimer::timeout, this, [this] {
        TakeDecodedPage();
        update();
    });
}

CMFCVANTORIXDlg::~CMFCVANTORIXDlg() {
    redrawTimer_.stop();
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
    CreateBuffers();
    const auto sink = [this](const QString& m) { Warn(m); };
    fonts::RegisterEmbeddedFont(sink);
    fonts::CreateFonts(fonts_, fonts::kStartSizes, dpiScale_ * kBaseDpi);
    fonts::CheckFace(fonts_.main, sink);
    EquipFonts(*currentDevice_.load());

    const ProbeResult probe = selection_.StartupProbe();
    SetUpCurrentDevice();
    Device& device = *currentDevice_.load();

    pollWorker_.Start();  // the first poll runs while the window is still coming up
    device.Setup(&composition_, dpiScale_, clientWidth_, clientHeight_);
    initialised_ = 1;
    RenderBackground();
    redrawTimer_.start();
    bridgedUnit_.SetStartWithSystem(autostart_->Exists() ? kStartWithSystemOn
                                                         : kStartWithSystemOff);
    NoteLinkAccess(probe.accessDenied);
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
    update();
    Device& device = *currentDevice_.load();
    device.Setup(&composition_, dpiScale_, clientWidth_, clientHeight_);
    RenderBackground();
    EquipFonts(device);
    NoteLinkAccess(connected_.load() == 0 && selection_.AccessDenied());
    return true;
}

void CMFCVANTORIXDlg::OnSerialPortRemoved(const QString& portName) {
    selection_.OnSerialPortRemoved(portName);
    update();
}

void CMFCVANTORIXDlg::OnUnitNodeRemoved(const QString& node) {
    selection_.OnUnitNodeRemoved(node);
    update();
}

void CMFCVANTORIXDlg::SetUpCurrentDevice() {
    Device& device = *currentDevice_.load();
    device.Setup(&composition_, dpiScale_, clientWidth_, clientHeight_);
    EquipFonts(device);
}

void CMFCVANTORIXDlg::OnUpgradeCommand() {
    // The firmware upgrade dialog (bridged unit only) is not built yet: F5 does nothing until it
    // is. It will run with the upgrade-running flag set, which keeps the poll worker off the
    // channel.
}

void CMFCVANTORIXDlg::ShowAbout() {
    CAboutDlg about(this);
    about.setWindowIcon(windowIcon());
    about.exec();
}

void CMFCVANTORIXDlg::paintEvent(QPaintEvent* event) {
    if (isMinimized() || composition_.isNull()) {
        return;
    }
    const QRect clip = event->rect();
    {
        QPainter compose(&composition_);
        compose.setCompositionMode(QPainter::CompositionMode_Source);
        compose.drawImage(clip.topLeft(), background_, clip);
    }
    {
        // One painter for the whole frame; each drawing routine saves and restores its settings.
        FramePainter frame(&composition_);
        Device& device = *currentDevice_.load();
        device.DrawDashboard(lastPointerX_, lastPointerY_);
        if (connected_.load() == 1) {
            device.DrawConnected();
        } else {
            device.DrawDisconnected();
        }
    }
    QPainter window(this);
    window.setCompositionMode(QPainter::CompositionMode_Source);
    window.drawImage(clip.topLeft(), composition_, clip);
}

void CMFCVANTORIXDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (initialised_ == 0) {
        ReadClientSize();
        dpiScale_ = ScreenDpiScale();
        return;
    }
    if (width() <= 0 || height() <= 0 || isMinimized()) {
        return;
    }
    ReadClientSize();
    dpiScale_ = ScreenDpiScale();
    Device& device = *currentDevice_.load();
    device.SetClientSize(clientWidth_, clientHeight_);
    device.SetDpiScale(dpiScale_);
    fonts::CreateFonts(fonts_, fonts::SizesForClient(clientHeight_, dpiScale_),
                       dpiScale_ * kBaseDpi);
    EquipFonts(device);
    CreateBuffers();
    device.SetDrawContext(&composition_);  // the buffer was replaced
    device.Layout();
    RenderBackground();
    update();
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
    Device& device = *currentDevice_.load();
    if (PressWindowButtons(device, at.x(), at.y())) {
        return;
    }
    if (device.hasPages != 1) {
        if (&device == &directUnit_) {
            PressDirectUnit(at.x(), at.y());
        }
        return;
    }
    if (PressPageButtons(device, at.x(), at.y())) {
        return;
    }
    if (&device == &bridgedUnit_ && device.currentPage() == kSettingsPage) {
        PressSettingsPage(at.x(), at.y());
    }
}

bool CMFCVANTORIXDlg::PressWindowButtons(const Device& device, int x, int y) {
    if (device.maximizeButton.Contains(x, y)) {
        isMaximized() ? showNormal() : showMaximized();
    } else if (device.minimizeButton.Contains(x, y)) {
        showMinimized();
    } else if (device.closeButton.Contains(x, y)) {
        reject();
    } else {
        return false;
    }
    return true;
}

bool CMFCVANTORIXDlg::PressPageButtons(Device& device, int x, int y) {
    if (device.pageButton[0].Contains(x, y)) {
        device.ShowPage(kHomePage);
        SwitchPage(assets::kHomeBackground);
    } else if (device.pageButton[1].Contains(x, y)) {
        device.ShowPage(kSettingsPage);
        SwitchPage(assets::kSettingsBackground);
    } else {
        return false;
    }
    return true;
}

void CMFCVANTORIXDlg::PressSettingsPage(int x, int y) {
    DeviceHID& unit = bridgedUnit_;
    if (unit.fanMode() == DeviceHID::kFanModeCustom && unit.trackHitRect.Contains(x, y)) {
        const Rect knob{unit.knobX() - kKnobGrab, unit.trackY - kKnobGrab, unit.knobX() + kKnobGrab,
                        unit.trackY + kKnobGrab};
        if (knob.Contains(x, y)) {
            sliderDrag_ = kDragging;
            return;
        }
        sliderDrag_ = kIdle;
    }
    if (unit.autoChoiceRect.Contains(x, y)) {
        unit.ChooseFanMode(kFanModeAutomatic);
    } else if (unit.customChoiceRect.Contains(x, y)) {
        unit.ChooseFanMode(kFanModeCustom);
    } else if (unit.startToggleRect.Contains(x, y)) {
        unit.ToggleStartWithSystem();
        ApplyStartWithSystem();
    }
}

void CMFCVANTORIXDlg::PressDirectUnit(int x, int y) {
    const Rect clear = design::ToClient(kDirectClearButton, clientWidth_, clientHeight_);
    const Rect webLink = design::ToClient(kDirectWebLink, clientWidth_, clientHeight_);
    if (clear.Contains(x, y)) {
        directUnit_.ClearEnergy();  // the poll worker sends it with its next poll
    } else if (webLink.Contains(x, y) && !webLink_->Open(QUrl(QString::fromLatin1(kMakerSite)))) {
        Warn(WebLinkFailureText(0));
    }
}

void CMFCVANTORIXDlg::ApplyStartWithSystem() {
    // A failure keeps the state the user chose; the next start shows what the file says.
    autostart_->Apply(bridgedUnit_.startWithSystem() == kStartWithSystemOn);
}

void CMFCVANTORIXDlg::SwitchPage(int pictureId) {
    // The page background is decoded again (only one big page picture is kept in memory), off the
    // UI thread; the timer takes it when it is ready.
    if (pageDecode_.valid()) {
        pageDecode_.wait();
    }
    pageDecode_ = std::async(std::launch::async, [pictureId] {
        return assets::DecodePng(assets::EmbeddedPng(pictureId).bytes);
    });
}

void CMFCVANTORIXDlg::TakeDecodedPage() {
    using namespace std::chrono_literals;
    if (!pageDecode_.valid() || pageDecode_.wait_for(0ms) != std::future_status::ready) {
        return;
    }
    QImage picture = pageDecode_.get();
    if (picture.isNull()) {
        Warn(QString::fromUtf8(assets::kDecodeFailed));
        reject();  // the old background stays
        return;
    }
    bridgedPictures_.background = std::move(picture);
    bridgedUnit_.SetBackgroundImage(&bridgedPictures_.background);
    if (currentDevice_.load() == &bridgedUnit_) {
        RenderBackground();
    }
}

void CMFCVANTORIXDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || currentDevice_.load() != &bridgedUnit_) {
        return;
    }
    if (sliderDrag_ != kIdle) {
        sliderDrag_ = kIdle;
        bridgedUnit_.ReleaseKnob();
    }
    // The update check over the update button comes with the self-update.
}

void CMFCVANTORIXDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    setCursor(chrome::CursorFor(chrome::HitTest(at.x(), at.y(), width(), height())));
    pointerEcho_->setText(QStringLiteral("鼠标客户区坐标 - X: %1, Y: %2").arg(at.x()).arg(at.y()));
    lastPointerX_ = at.x();
    lastPointerY_ = at.y();
    DeviceHID& unit = bridgedUnit_;
    if (sliderDrag_ == kDragging) {
        unit.DragKnob(at.x());
        return;
    }
    if (currentDevice_.load() == &unit && unit.currentPage() == kSettingsPage) {
        unit.HoverUpdateButton(unit.updateButtonRect.Contains(at.x(), at.y()));
    }
}

void CMFCVANTORIXDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const QString aboutText = apptext::AboutMenuItem();
    if (!aboutText.isEmpty()) {
        menu.addAction(aboutText, this, &CMFCVANTORIXDlg::ShowAbout);
    }
    menu.exec(event->globalPos());
}

void CMFCVANTORIXDlg::ReadClientSize() {
    clientWidth_ = static_cast<float>(width());
    clientHeight_ = static_cast<float>(height());
}

double CMFCVANTORIXDlg::ScreenDpiScale() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() / kBaseDpi : 1.0;
}

void CMFCVANTORIXDlg::CreateBuffers() {
    const QSize size(static_cast<int>(clientWidth_), static_cast<int>(clientHeight_));
    composition_ = QImage(size, QImage::Format_RGB32);
    background_ = QImage(size, QImage::Format_RGB32);
}

void CMFCVANTORIXDlg::EquipFonts(Device& device) {
    device.TakeFonts({&fonts_.main, &fonts_.small, &fonts_.large, &fonts_.medium});
}

void CMFCVANTORIXDlg::RenderBackground() {
    if (!background_.isNull()) {
        render::FillSurfaceWithImage(&background_, currentDevice_.load()->backgroundImage());
    }
}

void CMFCVANTORIXDlg::NoteLinkAccess(bool accessDenied) {
    static std::atomic<bool> shown{false};  // once per run
    if (!accessDenied || shown.exchange(true)) {
        return;
    }
    Warn(apptext::LinkAccessDenied());
}

void CMFCVANTORIXDlg::Warn(const QString& message) {
    if (warn_) {
        warn_(message);
    } else {
        QMessageBox::warning(this, apptext::Title(), message);
    }
}
