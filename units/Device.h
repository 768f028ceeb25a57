// The model of one attached power supply as the main window sees it: the channel to the unit, the
// latest readings, the dashboard's pixel layout for the current window size, and how to poll and
// draw. Device itself is the direct unit; DeviceHID derives from it for the bridged unit.
//
// Who writes what is said at each group of fields: the poll worker writes the readings (atomics,
// read by the paint on the UI thread); the UI thread writes everything else. Other layers change
// the UI state only through the intent operations.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "geometry/DesignSpace.h"
#include "geometry/Rect.h"
#include "link/CCUsbHid.h"
#include "units/CCDataProcessing.h"
#include "units/DeviceAssets.h"
#include "units/DeviceView.h"
#include "units/DirectUnitPoll.h"

class QFont;
class QImage;
class QPainter;

class Device {
  public:
    // Output rails of the direct unit, in the order of `rails`.
    using Rail = DirectRail;
    using enum DirectRail;
    static constexpr float kGaugeSweep = design::kGaugeSweep;
    // Which centre gauge shows what on this kind, in gaugeTarget order.
    enum Gauge { kFanGauge = 0, kTemperatureGauge = 1, kPowerGauge = 2, kGaugeCount = 3 };

    Device(HidTransport& transport, Pacer& pacer);
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // In slot order. The drawing slots draw on the canvas they are given (the buffer that Setup
    // gave, with the frame's painter or record).
    virtual void DrawGauges(const render::Canvas& canvas);
    virtual void DrawConnected(const render::Canvas& canvas);
    virtual void DrawDisconnected(const render::Canvas& canvas);
    virtual void DrawDashboard(const render::Canvas& canvas, int pointerX, int pointerY);
    virtual void DrawBackground(QPainter& painter, const Rect& client, const Rect& area);
    virtual void Layout();
    virtual void Poll();
    virtual void ResetReadings();

    bool SetDrawContext(QImage* context);
    bool SetDpiScale(double scale);
    bool SetClientSize(float width, float height);
    bool SetBackgroundImage(const QImage* image);  // a null pointer is refused
    void Setup(QImage* context, double scale, float width, float height);

    // The dashboard that draws this model (render/ makes them); without one nothing is drawn.
    void SetView(std::unique_ptr<DeviceView> view) { view_ = std::move(view); }
    // The smoothed angle of a centre gauge, in gaugeTarget order (0 without a view).
    float DisplayAngle(int gauge) const;

    // Intents (UI thread).
    void TakePictures(const DevicePictures& pictures) { pictures_ = pictures; }
    void TakeFonts(const DeviceFonts& fonts) { fonts_ = fonts; }
    // Any page but the settings page shows the home page.
    virtual void ShowPage(int page) { currentPage_ = page; }
    // The next poll asks the unit to zero its energy counter, so the UI thread never talks to the
    // unit itself.
    void ClearEnergy() { clearRequest_ = true; }

    // Pictures and fonts, lent by the window.
    const DevicePictures& pictures() const { return pictures_; }
    const QImage* backgroundImage() const { return pictures_.background; }
    const QImage* panelHoverImage() const { return pictures_.panelHover; }
    const QImage* closeHoverImage() const { return pictures_.closeHover; }
    const QImage* maximizeHoverImage() const { return pictures_.maximizeHover; }
    const QImage* minimizeHoverImage() const { return pictures_.minimizeHover; }
    const QImage* ringHoverImage() const { return pictures_.ringHover; }
    const QImage* stripHoverImage() const { return pictures_.stripHover; }
    const QFont* mainFont() const { return fonts_.main; }
    const QFont* smallFont() const { return fonts_.small; }
    const QFont* largeFont() const { return fonts_.large; }
    const QFont* mediumFont() const { return fonts_.medium; }
    int currentPage() const { return currentPage_; }

    // --- UI thread: set up, layout and drawing state ---
    // Design-space anchors of the readouts.
    int stripReadoutY = 608;
    std::array<int, 5> stripReadoutX{317, 466, 610, 762, 904};
    int ringReadoutX = 920;
    std::array<int, 4> ringReadoutY{100, 230, 358, 486};

    QImage* drawContext = nullptr;
    CCUsbHid hid;
    double dpiScale = 1.25;

    // --- Poll worker writes, paint reads: the readings ---
    std::atomic<int> fanSpeed{2000};
    std::atomic<int> temperature{65};
    std::atomic<float> energy{0.0f};
    std::atomic<float> inputVoltage{0.0f};
    std::atomic<float> inputCurrent{0.0f};
    std::atomic<float> inputPower{0.0f};
    std::array<std::atomic<float>, kRailCount> rails{};

    std::array<std::atomic<float>, kGaugeCount> gaugeTarget{kGaugeSweep, kGaugeSweep, kGaugeSweep};
    std::atomic<int> outputPowerEstimate{1050};
    CCDataProcessing decoder;

    // --- UI thread: the client size and the hit regions, written by Setup and Layout ---
    float clientWidth = 0.0f;
    float clientHeight = 0.0f;
    int hasPages = 0;
    Rect minimizeButton;
    Rect maximizeButton;
    Rect closeButton;
    std::array<Rect, 4> ringRect{};
    std::array<Rect, 4> panelRect{};
    Rect stripRect;
    std::array<Rect, 2> pageButton{};
    Rect clearButton;  // the direct unit's energy clear button, in its background picture
    Rect webLinkRect;  // the maker's address on the direct unit's background

    // Whether an energy clear waits for the next poll (UI sets, poll takes).
    bool ClearRequested() const { return clearRequest_.load(); }

  protected:
    std::unique_ptr<DeviceView> view_;

  private:
    // UI thread.
    DevicePictures pictures_;
    DeviceFonts fonts_;
    int currentPage_ = 0;
    // UI thread sets, poll worker takes.
    std::atomic<bool> clearRequest_{false};
};
