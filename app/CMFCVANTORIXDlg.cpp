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
#include <cmath>

#include "app/AppText.h"
#include "app/CAboutDlg.h"
#include "platform/HotplugSource.h"

namespace {

// Font sizes are in tenths of a point, from a base that follows the client height.
constexpr float kFontBaseAtDesignHeight = 138.0f;
constexpr double kSmallFontRatio = 0.636;
constexpr double kLargeFontRatio = 1.273;
constexpr double kMediumFontRatio = 0.85;
constexpr double kTenthsPerInch = 720.0;
const char* const kFontFamily = "Source Han Sans SC";
const char* const kFontStyle = "Heavy";

const QColor kEmptyBackground(0x0A, 0x0E, 0x1A);

constexpr std::chrono::milliseconds kShutdownSettle{5};

}  // namespace

CMFCVANTORIXDlg::CMFCVANTORIXDlg(HidTransport& transport, Pacer& pacer, QWidget* parent)
    : QDialog(parent),
      directUnit_(transport, pacer),
      bridgedUnit_(transport, pacer),
      pacer_(pacer),
      selection_(directUnit_, bridgedUnit_, connected_, currentDevice_),
      pollWorker_(connected_, upgradeRunning_, currentDevice_, pacer) {
    setWindowTitle(apptext::Title());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Every pixel is drawn by the paint: no erase, so no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);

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

    redrawTimer_.setInterval(kRedrawPeriodMs);
    connect(&redrawTimer_, &QTimer::timeout, this, [this] { update(); });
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

    ReadClientSize();
    currentDevice_ = &bridgedUnit_;
    CreateBuffers();
    CreateFonts();
    EquipFonts(*currentDevice_.load());

    const ProbeResult probe = selection_.StartupProbe();
    SetUpCurrentDevice();
    Device& device = *currentDevice_.load();

    pollWorker_.Start();  // the first poll runs while the window is still coming up
    device.Setup(&composition_, dpiScale_, clientWidth_, clientHeight_);
    initialised_ = 1;
    RenderBackground();
    redrawTimer_.start();
    NoteLinkAccess(probe.accessDenied);
    return true;
}

void CMFCVANTORIXDlg::SetHotplugSource(HotplugSource* source) {
    selection_.SetNodeOf([source](const std::string& path) { return source->UnitNodeOf(path); });
    connect(source, &HotplugSource::Arrival, this, &CMFCVANTORIXDlg::OnDeviceArrival);
    connect(source, &HotplugSource::SerialPortRemoved, this,
            &CMFCVANTORIXDlg::OnSerialPortRemoved);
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
    if (currentDevice_.load() != &bridgedUnit_) {
        return;
    }
    // The firmware upgrade dialog is not built yet; the flag still brackets where it will run.
    upgradeRunning_ = 1;
    upgradeRunning_ = 0;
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
    Device& device = *currentDevice_.load();
    device.DrawDashboard(lastPointerX_, lastPointerY_);
    if (connected_.load() == 1) {
        device.DrawConnected();
    } else {
        device.DrawDisconnected();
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
    CreateFonts();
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

void CMFCVANTORIXDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    lastPointerX_ = at.x();
    lastPointerY_ = at.y();
    pointerEcho_->setText(QStringLiteral("%1 , %2").arg(at.x()).arg(at.y()));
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

void CMFCVANTORIXDlg::CreateFonts() {
    const float scaledHeight = kFontBaseAtDesignHeight * clientHeight_;
    const int base = static_cast<int>(scaledHeight / (kDesignHeight * dpiScale_));
    const int sizes[4] = {base, static_cast<int>(base * kSmallFontRatio),
                          static_cast<int>(base * kLargeFontRatio),
                          static_cast<int>(base * kMediumFontRatio)};
    QFont* fonts[4] = {&mainFont_, &smallFont_, &largeFont_, &mediumFont_};
    const double dpi = dpiScale_ * kBaseDpi;
    for (int i = 0; i < 4; ++i) {
        QFont font(QString::fromLatin1(kFontFamily));
        font.setStyleName(QString::fromLatin1(kFontStyle));
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(sizes[i] * dpi / kTenthsPerInch))));
        *fonts[i] = font;
    }
}

void CMFCVANTORIXDlg::EquipFonts(Device& device) {
    device.mainFont = &mainFont_;
    device.smallFont = &smallFont_;
    device.largeFont = &largeFont_;
    device.mediumFont = &mediumFont_;
}

void CMFCVANTORIXDlg::RenderBackground() {
    if (background_.isNull()) {
        return;
    }
    const Device& device = *currentDevice_.load();
    QPainter painter(&background_);
    if (device.backgroundImage == nullptr || device.backgroundImage->isNull()) {
        painter.fillRect(background_.rect(), kEmptyBackground);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(background_.rect(), *device.backgroundImage);
}

void CMFCVANTORIXDlg::NoteLinkAccess(bool accessDenied) {
    static std::atomic<bool> shown{false};  // once per run
    if (!accessDenied || shown.exchange(true)) {
        return;
    }
    if (warn_) {
        warn_(apptext::LinkAccessDenied());
    } else {
        QMessageBox::warning(this, apptext::Title(), apptext::LinkAccessDenied());
    }
}
