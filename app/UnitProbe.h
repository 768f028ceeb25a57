// Which unit is shown and whether it is connected, decided at start: a direct unit wins over a
// bridged one; with neither, the bridged model is shown disconnected.
#pragma once

#include "link/HidTransport.h"

class Device;
class DeviceHID;

struct ProbeResult {
    Device* current = nullptr;
    int connected = 0;
    bool accessDenied = false;  // a unit is present but the system refused to open it
};

// Opens each kind on its own model's channel: direct first, then bridged.
ProbeResult StartupProbe(Device& directUnit, DeviceHID& bridgedUnit);
