// Follows units coming and going for the window: the start-up probe, hot-plug arrivals and
// removals, and a check once a poll period for a unit whose handle went stale. After each change it
// sets the current device up in the frame host, has the frame shown, and gives the access and busy
// hints once per run. UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>

#include "app/LinkAccessNotice.h"
#include "app/UnitSelection.h"

class Device;
class DeviceHID;
class FrameHost;
class HotplugSource;

class UnitWatch : public QObject {
  public:
    struct Hooks {
        std::function<void()> showFrame;
        std::function<void(const QString&)> warn;
    };

    UnitWatch(Device& directUnit, DeviceHID& bridgedUnit, std::atomic<int>& connected,
              std::atomic<Device*>& current, FrameHost& frame, Hooks hooks);

    // Follows this source's events; the source must outlive the watch.
    void SetHotplugSource(HotplugSource* source);
    // The run's once-only hints; the watch keeps its own unless the application lends one.
    void SetAccessNotice(LinkAccessNotice* notice) { accessNotice_ = notice; }

    // Opens each kind on its own model's channel, direct first, and sets the current device.
    ProbeResult StartupProbe() { return selection_.StartupProbe(); }
    // Starts and stops the link check.
    void Start() { linkCheckTimer_.start(); }
    void Stop() { linkCheckTimer_.stop(); }

    // Some device arrived: false when ignored because a unit is connected.
    bool OnDeviceArrival();
    void OnSerialPortRemoved(const QString& portName);
    void OnUnitNodeRemoved(const QString& node);
    // Notices a unit whose handle went stale and takes it back when present.
    void OnLinkCheck();
    // The access or busy hint, each at most once per run; access denied outranks busy.
    void NoteLinkTrouble(bool accessDenied, bool busy);

  private:
    void SetUpAfterProbe();

    UnitSelection selection_;
    const std::atomic<int>& connected_;
    const std::atomic<Device*>& current_;
    FrameHost& frame_;
    Hooks hooks_;
    LinkAccessNotice ownAccessNotice_;
    LinkAccessNotice* accessNotice_ = &ownAccessNotice_;
    QTimer linkCheckTimer_;
};
