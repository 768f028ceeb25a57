/*
 * Tries the direct unit first and the bridged one only if that fails, and makes whichever opened
 * current. With neither open, the bridged model is current and disconnected.
 */
#include "app/UnitProbe.h"

#include "link/Mcp2221Protocol.h"
#include "units/DeviceHID.h"
#include "units/DirectUnitProtocol.h"

ProbeResult StartupProbe(Device& directUnit, DeviceHID& bridgedUnit) {
    ProbeResult result;
    if (directUnit.hid.Open(direct::kVendorId, direct::kProductId) && directUnit.hid.IsOpen()) {
        result.current = &directUnit;
        result.connected = 1;
        return result;
    }
    result.accessDenied = directUnit.hid.LastError() == HidStatus::kAccessDenied;
    if (bridgedUnit.hid.Open(mcp2221::kVendorId, mcp2221::kProductId) &&
        bridgedUnit.hid.IsOpen()) {
        result.current = &bridgedUnit;
        result.connected = 1;
        result.accessDenied = false;
        return result;
    }
    // A refusal from either try sets the flag, but it only survives when neither unit opened.
    result.accessDenied = result.accessDenied ||
                          bridgedUnit.hid.LastError() == HidStatus::kAccessDenied;
    result.current = &bridgedUnit;
    return result;
}
