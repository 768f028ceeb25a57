/*
 * Decides which unit model is current and whether it is connected, writing both into atomics that
 * the poll worker reads. Every open goes through Opened, which gathers access-denied and busy
 * refusals across one probe's tries. OpenOwn records the USB node that removals are matched
 * against, and CheckLink reuses OnArrival to probe again after reads report the unit gone.
 */
#include "app/UnitSelection.h"

#include "link/Mcp2221Protocol.h"
#include "units/DeviceHID.h"
#include "units/DirectUnitProtocol.h"

bool UnitSelection::OpenDirect(CCUsbHid& channel) {
    return Opened(channel.Open(direct::kVendorId, direct::kProductId));
}

bool UnitSelection::OpenBridged(CCUsbHid& channel) {
    return Opened(channel.Open(mcp2221::kVendorId, mcp2221::kProductId));
}

UnitSelection::UnitSelection(Device& directUnit, DeviceHID& bridgedUnit,
                             std::atomic<int>& connected, std::atomic<Device*>& current)
    : directUnit_(directUnit),
      bridgedUnit_(bridgedUnit),
      connected_(connected),
      current_(current) {}

ProbeResult UnitSelection::StartupProbe() {
    // The flags start clear so that only this probe's tries count, and they are reported only when
    // nothing connected.
    accessDenied_ = false;
    busy_ = false;
    connected_ = 0;
    if (OpenDirect(directUnit_.hid) && OpenOwn(directUnit_)) {
        current_ = &directUnit_;
        connected_ = 1;
    } else {
        // The bridged model becomes current before its open is tried, so it stays shown,
        // disconnected, if that open fails too.
        current_ = &bridgedUnit_;
        if (OpenBridged(bridgedUnit_.hid) && OpenOwn(bridgedUnit_)) {
            connected_ = 1;
        }
    }
    const bool notConnected = connected_.load() == 0;
    return {current_.load(), connected_.load(), notConnected && accessDenied_,
            notConnected && busy_};
}

bool UnitSelection::OnArrival() {
    if (connected_.load() == 1) {
        return false;
    }
    accessDenied_ = false;
    busy_ = false;
    // Both kinds are tried on whichever model is current, so either model's channel can detect the
    // other kind.
    Device& probing = *current_.load();
    if (OpenDirect(probing.hid)) {
        if (&probing != &directUnit_) {
            // A USB interface takes one claim at a time: the probe lets go so the unit's own
            // model can open it.
            probing.hid.Close();
        }
        current_ = &directUnit_;
        // The unit is reopened on the direct model's own channel; if that open or OpenOwn fails,
        // connected_ is 0 but the probe is still reported.
        connected_ = OpenDirect(directUnit_.hid) && OpenOwn(directUnit_) ? 1 : 0;
        return true;
    }
    if (OpenBridged(probing.hid)) {
        if (&probing != &bridgedUnit_) {
            probing.hid.Close();
        }
        current_ = &bridgedUnit_;
        if (OpenBridged(bridgedUnit_.hid) && OpenOwn(bridgedUnit_)) {
            // The unit that just arrived gets the user's fan choice again.
            bridgedUnit_.ResendFanChoice();
            connected_ = 1;
        } else {
            connected_ = 0;
        }
        return true;
    }
    // Nothing opened, so the current model and the flag stay as they were, yet the caller is still
    // asked to set up and redraw.
    return true;
}

void UnitSelection::OnSerialPortRemoved(const QString&) {
    connected_ = 0;
}

void UnitSelection::OnUnitNodeRemoved(const QString& node) {
    // An empty node never matches, so only the shown unit's removal counts.
    if (!node.isEmpty() && node == shownNode_) {
        connected_ = 0;
    }
}

UnitSelection::LinkCheck UnitSelection::CheckLink() {
    Device* const before = current_.load();
    LinkCheck lost = LinkCheck::kNothing;
    if (connected_.load() == 1) {
        if (!before->hid.DeviceGone()) {
            staleLoss_ = false;
            return LinkCheck::kNothing;
        }
        connected_ = 0;
        staleLoss_ = true;
        lost = LinkCheck::kLost;
    } else if (!staleLoss_) {
        return LinkCheck::kNothing;
    }
    // A reset unit is usually back at once: probe now rather than a period later.
    OnArrival();
    if (connected_.load() == 1) {
        staleLoss_ = false;
    }
    // kProbed when the probe switched models or reconnected; otherwise kLost on the pass that
    // found the loss, and kNothing on later passes that find nothing.
    const bool changed = current_.load() != before || connected_.load() == 1;
    return changed ? LinkCheck::kProbed : lost;
}

bool UnitSelection::OpenOwn(Device& model) {
    if (!model.hid.IsOpen()) {
        return false;
    }
    shownNode_ = nodeOf_ ? nodeOf_(model.hid.DevicePath()) : QString();
    return true;
}

bool UnitSelection::Opened(LinkResult<> open) {
    accessDenied_ = accessDenied_ || open.status() == LinkStatus::kAccessDenied;
    busy_ = busy_ || open.status() == LinkStatus::kBusy;
    return open.ok();
}
