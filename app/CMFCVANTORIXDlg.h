// The main window: one borderless, fully custom-drawn window that owns both unit models, shows and
// polls the current one. It hands Qt's events to the parts that deal with them: the frame host
// (buffers, fonts, paint, resize), the pointer router, the page switch, the unit watch (units
// coming and going) and the dashboard actions.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>

#include "app/AssetLoader.h"
#include "app/DashboardActions.h"
#include "app/FontSetup.h"
#include "app/FrameHost.h"
#include "app/PageSwitch.h"
#include "app/PointerRouter.h"
#include "app/PollWorker.h"
#include "app/SessionHistory.h"
#include "app/UnitWatch.h"
#include "geometry/DesignSpace.h"
#include "units/Device.h"
#include "units/DeviceHID.h"

class AutostartEntry;
class HotplugSource;
class LinkAccessNotice;
class WebLink;

class CMFCVANTORIXDlg : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kDesignWidth = design::kWidth;
    static constexpr int kDesignHeight = design::kHeight;
    static constexpr int kRedrawPeriodMs = 100;
    static constexpr double kBaseDpi = FrameHost::kBaseDpi;
    static constexpr std::chrono::milliseconds kShutdownSettle{5};

    CMFCVANTORIXDlg(HidTransport& transport, Pacer& pacer, QWidget* parent = nullptr);
    ~CMFCVANTORIXDlg() override;

    // Brings the window up, in the order the rest of the program relies on. Call once, before exec.
    bool OnInitDialog();
    // F5: the firmware upgrade, offered while the bridged unit is current.
    void OnUpgradeCommand();

    // Where link set-up warnings go; a message box unless a test replaces it.
    void SetWarningSink(std::function<void(const QString&)> sink) { warn_ = std::move(sink); }
    // Follows units coming and going; the source must outlive the window.
    void SetHotplugSource(HotplugSource* source) { unitWatch_.SetHotplugSource(source); }
    // Where the web link and the start-with-system entry go; the real ones unless a test replaces
    // them. Both must outlive the window.
    void SetWebLink(WebLink* link) { actions_.SetWebLink(link); }
    void SetAutostartEntry(AutostartEntry* entry) { actions_.SetAutostartEntry(entry); }
    // The run's once-only access hint; the window keeps its own unless the application lends one.
    void SetAccessNotice(LinkAccessNotice* notice) { unitWatch_.SetAccessNotice(notice); }
    // Runs on the poll worker after every poll (the reading log); set before OnInitDialog.
    void SetAfterPoll(PollWorker::AfterPoll afterPoll) {
        pollWorker_.SetAfterPoll(std::move(afterPoll));
    }
    int sliderDrag() const { return pointer_.sliderDrag(); }
    // How a page background is decoded (off the UI thread); the embedded picture unless a test
    // replaces it. Set before the first page switch.
    void SetPageDecoder(PageBackground::Decode decode) { pages_.SetDecoder(std::move(decode)); }

    // Hot-plug handling: some device arrived (false when ignored because a unit is connected), a
    // serial port or a unit's USB device went away.
    bool OnDeviceArrival() { return unitWatch_.OnDeviceArrival(); }
    void OnSerialPortRemoved(const QString& portName) { unitWatch_.OnSerialPortRemoved(portName); }
    void OnUnitNodeRemoved(const QString& node) { unitWatch_.OnUnitNodeRemoved(node); }
    // Once a poll period: notices a unit whose handle went stale and takes it back when present.
    void OnLinkCheck() { unitWatch_.OnLinkCheck(); }

    // The readings of the session and the history window.
    SessionHistory& history() { return history_; }
    Device& directUnit() { return directUnit_; }
    DeviceHID& bridgedUnit() { return bridgedUnit_; }
    Device* currentDevice() const { return currentDevice_.load(); }
    int connected() const { return connected_.load(); }
    int upgradeRunning() const { return upgradeRunning_.load(); }
    bool initialised() const { return initialised_ != 0; }
    const QImage& compositionBuffer() const { return frame_.composition(); }
    const QImage& backgroundBuffer() const { return frame_.background(); }
    double dpiScale() const { return frame_.dpiScale(); }
    const fonts::FontSet& textFonts() const { return frame_.fonts(); }
    // A picture could not be loaded: the window is to close once initialisation is over.
    bool endRequested() const { return endRequested_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void ReadClientSize();
    void Warn(const QString& message);
    void TakeDecodedPage();
    // Composes the next frame and hands only what changed to the window.
    void ShowFrame();
    QRegion ComposeFrame();

    FrameHost frame_;
    assets::PictureSet directPictures_;
    assets::PictureSet bridgedPictures_;
    bool endRequested_ = false;
    std::atomic<int> connected_{0};
    int initialised_ = 0;
    std::atomic<Device*> currentDevice_{nullptr};
    Device directUnit_;
    DeviceHID bridgedUnit_;
    PageSwitch pages_{bridgedUnit_, bridgedPictures_};
    DashboardActions actions_{*this, bridgedUnit_, pages_, [this](const QString& m) { Warn(m); }};
    PointerRouter pointer_{*this, directUnit_, bridgedUnit_, actions_, currentDevice_};
    std::atomic<int> upgradeRunning_{0};

    Pacer& pacer_;
    UnitWatch unitWatch_;
    SessionHistory history_;  // before the poll worker, which fills it
    PollWorker pollWorker_;   // after the models: it stops before they go away
    QTimer redrawTimer_;
    std::function<void(const QString&)> warn_;
};
