// Gives each kind of unit model the dashboard that draws it.
#pragma once

#include <memory>

#include "render/BridgedDashboard.h"
#include "render/DirectDashboard.h"

namespace render {

inline void AttachDashboard(Device& device) {
    device.SetView(std::make_unique<DirectDashboard>(device));
}

inline void AttachDashboard(DeviceHID& unit) {
    unit.SetView(std::make_unique<BridgedDashboard>(unit));
}

}  // namespace render
