// The model of one attached power supply as the main window sees it: the channel to the unit, the
// latest readings, the dashboard's pixel layout for the current window size, and how to poll and
// draw. Device itself is the direct unit; DeviceHID derives from it for the bridged unit.
//
// Readings are written by the poll worker and read by the paint on the UI thread, so each is an
// atomic 32-bit value; everything else belongs to the UI thread.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "geometry/DesignSpace.h"
#include "geometry/Rect.h"
#include "link/CCUsbHid.h"
#include "units/CCDataProcessing.h"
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

    // In slot order.
    virtual void DrawGauges();
    virtual void DrawConnected();
    virtual void DrawDisconnected();
    virtual void DrawDashboard(int pointerX, int pointerY);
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

    // Pictures and fonts, lent by the window.
    const QImage* backgroundImage = nullptr;
    const QImage* panelHoverImage = nullptr;
    const QImage* closeHoverImage = nullptr;
    const QImage* maximizeHoverImage = nullptr;
    const QImage* minimizeHoverImage = nullptr;
    const QImage* ringHoverImage = nullptr;
    const QImage* stripHoverImage = nullptr;
    const QFont* mainFont = nullptr;
    const QFont* smallFont = nullptr;
    const QFont* largeFont = nullptr;
    const QFont* mediumFont = nullptr;

    // Design-space anchors of the readouts.
    int stripReadoutY = 608;
    std::array<int, 5> stripReadoutX{317, 466, 610, 762, 904};
    int ringReadoutX = 920;
    std::array<int, 4> ringReadoutY{100, 230, 358, 486};

    QImage* drawContext = nullptr;
    CCUsbHid hid;
    double dpiScale = 1.25;

    // Readings (poll worker writes, paint reads).
    std::atomic<int> fanSpeed{2000};
    std::atomic<int> temperature{65};
    std::atomic<float> energy{0.0f};
    std::atomic<float> inputVoltage{0.0f};
    std::atomic<float> inputCurrent{0.0f};
    std::atomic<float> inputPower{0.0f};
    std::array<std::atomic<float>, kRailCount> rails{};

    float clientWidth = 0.0f;
    float clientHeight = 0.0f;
    std::array<std::atomic<float>, kGaugeCount> gaugeTarget{kGaugeSweep, kGaugeSweep, kGaugeSweep};

    int hasPages = 0;
    int currentPage = 0;
    Rect minimizeButton;
    Rect maximizeButton;
    Rect closeButton;
    std::array<Rect, 4> ringRect{};
    std::array<Rect, 4> panelRect{};
    Rect stripRect;
    std::array<Rect, 2> pageButton{};

    CCDataProcessing decoder;
    std::atomic<int> outputPowerEstimate{1050};
    // Set by the UI (the clear button); the next poll asks the unit to zero its energy counter,
    // so the UI thread never talks to the unit itself.
    std::atomic<bool> clearRequest{false};

  protected:
    std::unique_ptr<DeviceView> view_;
};
