// The main window: one borderless, fully custom-drawn window that owns both unit models, shows and
// polls the current one, and composes every frame off-screen.
#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "app/AssetLoader.h"
#include "app/FontSetup.h"
#include "app/PollWorker.h"
#include "app/UnitSelection.h"
#include "geometry/DesignSpace.h"
#include "geometry/Rect.h"
#include "units/Device.h"
#include "units/DeviceHID.h"

class AutostartEntry;
class HotplugSource;
class WebLink;
class QLineEdit;

class CMFCVANTORIXDlg : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kDesignWidth = design::kWidth;
    static constexpr int kDesignHeight = design::kHeight;
    static constexpr int kRedrawPeriodMs = 100;
    static constexpr double kBaseDpi = 96.0;

    CMFCVANTORIXDlg(HidTransport& transport, Pacer& pacer, QWidget* parent = nullptr);
    ~CMFCVANTORIXDlg() override;

    // Brings the window up, in the order the rest of the program relies on. Call once, before exec.
    bool OnInitDialog();
    // F5: the firmware upgrade, offered while the bridged unit is current.
    void OnUpgradeCommand();
    void ShowAbout();

    // Where link set-up warnings go; a message box unless a test replaces it.
    void SetWarningSink(std::function<void(const QString&)> sink) { warn_ = std::move(sink); }
    // Follows units coming and going; the source must outlive the window.
    void SetHotplugSource(HotplugSource* source);
    // Where the web link and the start-with-system entry go; the real ones unless a test replaces
    // them. Both must outlive the window.
    void SetWebLink(WebLink* link) { webLink_ = link; }
    void SetAutostartEntry(AutostartEntry* entry) { autostart_ = entry; }
    int sliderDrag() const { return sliderDrag_; }

    // Hot-plug handling: some device arrived (false when ignored because a unit is connected), a
    // serial port or a unit's USB device went away.
    bool OnDeviceArrival();
    void OnSerialPortRemoved(const QString& portName);
    void OnUnitNodeRemoved(const QString& node);

    Device& directUnit() { return directUnit_; }
    DeviceHID& bridgedUnit() { return bridgedUnit_; }
    Device* currentDevice() const { return currentDevice_.load(); }
    int connected() const { return connected_.load(); }
    int upgradeRunning() const { return upgradeRunning_.load(); }
    bool initialised() const { return initialised_ != 0; }
    const QImage& compositionBuffer() const { return composition_; }
    const QImage& backgroundBuffer() const { return background_; }
    double dpiScale() const { return dpiScale_; }
    const fonts::FontSet& textFonts() const { return fonts_; }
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
    double ScreenDpiScale() const;
    void CreateBuffers();
    void EquipFonts(Device& device);
    void SetUpCurrentDevice();
    void RenderBackground();
    void NoteLinkAccess(bool accessDenied);
    void Warn(const QString& message);
    // Pointer input over the drawn controls; true when the press was taken.
    bool PressWindowButtons(const Device& device, int x, int y);
    bool PressPageButtons(Device& device, int x, int y);
    void PressSettingsPage(int x, int y);
    void PressDirectUnit(int x, int y);
    void SwitchPage(int pictureId);
    void ApplyStartWithSystem();
    void TakeDecodedPage();

    float clientWidth_ = 0.0f;
    float clientHeight_ = 0.0f;
    QImage composition_;
    QImage background_;
    fonts::FontSet fonts_;
    assets::PictureSet directPictures_;
    assets::PictureSet bridgedPictures_;
    bool endRequested_ = false;
    std::future<QImage> pageDecode_;  // a page background being decoded off the UI thread
    Rect clearButton_;                // the direct unit's energy clear button
    std::unique_ptr<WebLink> ownWebLink_;
    std::unique_ptr<AutostartEntry> ownAutostart_;
    WebLink* webLink_ = nullptr;
    AutostartEntry* autostart_ = nullptr;
    std::atomic<int> connected_{0};
    int initialised_ = 0;
    int lastPointerX_ = 0;
    int lastPointerY_ = 0;
    Rect webLinkRegion_;
    double dpiScale_ = 1.25;
    std::atomic<Device*> currentDevice_{nullptr};
    Device directUnit_;
    DeviceHID bridgedUnit_;
    int sliderDrag_ = kSliderIdle;
    std::atomic<int> upgradeRunning_{0};

    Pacer& pacer_;
    UnitSelection selection_;
    PollWorker pollWorker_;  // after the models: it stops before they go away
    QTimer redrawTimer_;
    QLineEdit* pointerEcho_ = nullptr;  // hidden, disabled: holds the pointer coordinates
    std::function<void(const QString&)> warn_;
};
