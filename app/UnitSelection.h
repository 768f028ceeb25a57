// Which unit model is the current device and whether a unit is connected: decided once at start,
// then on every hot-plug event. A direct unit wins over a bridged one; with neither, the bridged
// model is shown disconnected. Runs on the UI thread; the poll worker reads the two results.
#pragma once

#include <QString>
#include <atomic>
#include <functional>

#include "link/LinkStatus.h"

class CCUsbHid;
class Device;
class DeviceHID;

struct ProbeResult {
    Device* current = nullptr;
    int connected = 0;
    bool accessDenied = false;  // a unit is present but the system refused to open it
    bool busy = false;          // a unit is present but another program holds it
};

class UnitSelection {
  public:
    // Names the USB device behind an opened HID path, as removals will report it (empty: unknown).
    using NodeOf = std::function<QString(const std::string& hidPath)>;

    UnitSelection(Device& directUnit, DeviceHID& bridgedUnit, std::atomic<int>& connected,
                  std::atomic<Device*>& current);
    void SetNodeOf(NodeOf nodeOf) { nodeOf_ = std::move(nodeOf); }

    // Opens each kind on its own model's channel, direct first, and sets both results.
    ProbeResult StartupProbe();
    // Some device arrived. Returns false, changing nothing, while a unit is connected; otherwise
    // probes and returns true (the caller then sets the current device up and redraws).
    bool OnArrival();
    // A serial port went away: counted as the loss of the unit, whichever port it was.
    void OnSerialPortRemoved(const QString& portName);
    // A USB device went away: the loss of the unit when it is the one being shown.
    void OnUnitNodeRemoved(const QString& node);

    enum class LinkCheck { kNothing, kLost, kProbed };
    // Once a poll period. A connected unit whose reads fail as gone is lost, also when no hot-plug
    // event told of it (a stale handle after a suspend or a USB reset); from then on each check
    // probes for it until it is back. kProbed when a probe changed the current device or the
    // connected flag (the caller then sets the current device up, as after an arrival).
    LinkCheck CheckLink();

    bool AccessDenied() const { return accessDenied_; }
    bool Busy() const { return busy_; }
    const QString& ShownNode() const { return shownNode_; }

  private:
    // Each kind's open on a channel; a refusal is noted for the set-up hints.
    bool OpenDirect(CCUsbHid& channel);
    bool OpenBridged(CCUsbHid& channel);
    bool Opened(LinkResult<> open);
    bool OpenOwn(Device& model);  // the model opens its unit on its own channel

    Device& directUnit_;
    DeviceHID& bridgedUnit_;
    std::atomic<int>& connected_;
    std::atomic<Device*>& current_;
    NodeOf nodeOf_;
    QString shownNode_;  // USB device of the unit being shown
    bool accessDenied_ = false;
    bool busy_ = false;
    bool staleLoss_ = false;  // the unit was lost by failing reads: look for it on each check
};
