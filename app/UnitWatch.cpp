/*
 * Connects hot-plug signals and a poll-period timer to UnitSelection. After any probe that may
 * have changed the current device, it sets that device up in the frame host, has the frame shown
 * and passes on the access or busy hint. Removals and a detected loss only have the frame shown
 * again; set-up runs only after probes.
 */
#include "app/UnitWatch.h"

#include "app/AppText.h"
#include "app/FrameHost.h"
#include "app/PollWorker.h"
#include "link/HotplugSource.h"
#include "units/Device.h"

UnitWatch::UnitWatch(Device& directUnit, DeviceHID& bridgedUnit, std::atomic<int>& connected,
                     std::atomic<Device*>& current, FrameHost& frame, Hooks hooks)
    : selection_(directUnit, bridgedUnit, connected, current),
      connected_(connected),
      current_(current),
      frame_(frame),
      hooks_(std::move(hooks)) {
    linkCheckTimer_.setInterval(PollWorker::kPeriod);
    connect(&linkCheckTimer_, &QTimer::timeout, this, &UnitWatch::OnLinkCheck);
}

void UnitWatch::SetHotplugSource(HotplugSource* source) {
    // The lambda keeps the raw source pointer, which is why the source must outlive the watch.
    selection_.SetNodeOf([source](const std::string& path) { return source->UnitNodeOf(path); });
    connect(source, &HotplugSource::Arrival, this, &UnitWatch::OnDeviceArrival);
    connect(source, &HotplugSource::SerialPortRemoved, this, &UnitWatch::OnSerialPortRemoved);
    connect(source, &HotplugSource::UnitNodeRemoved, this, &UnitWatch::OnUnitNodeRemoved);
}

bool UnitWatch::OnDeviceArrival() {
    if (!selection_.OnArrival()) {
        return false;
    }
    SetUpAfterProbe();
    return true;
}

void UnitWatch::OnLinkCheck() {
    switch (selection_.CheckLink()) {
        case UnitSelection::LinkCheck::kNothing:
            return;
        case UnitSelection::LinkCheck::kLost:
            hooks_.showFrame();
            return;
        case UnitSelection::LinkCheck::kProbed:
            SetUpAfterProbe();
            return;
    }
}

void UnitWatch::OnSerialPortRemoved(const QString& portName) {
    selection_.OnSerialPortRemoved(portName);
    hooks_.showFrame();
}

void UnitWatch::OnUnitNodeRemoved(const QString& node) {
    selection_.OnUnitNodeRemoved(node);
    hooks_.showFrame();
}

void UnitWatch::SetUpAfterProbe() {
    Device& device = *current_.load();
    frame_.SetUp(device);
    frame_.RenderBackground(device);
    frame_.EquipFonts(device);
    hooks_.showFrame();
    // Hints are given only while no unit is connected, so a refusal met on one try raises no
    // warning when another model opened.
    const bool notConnected = connected_.load() == 0;
    NoteLinkTrouble(notConnected && selection_.AccessDenied(), notConnected && selection_.Busy());
}

void UnitWatch::NoteLinkTrouble(bool accessDenied, bool busy) {
    if (accessNotice_->ShouldShow(accessDenied)) {
        hooks_.warn(apptext::LinkAccessDenied());
    } else if (accessNotice_->ShouldShowBusy(busy && !accessDenied)) {
        hooks_.warn(apptext::LinkBusy());
    }
}
