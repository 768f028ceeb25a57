// A whole simulated bridged unit: the bridge chip on the USB side, its I2C bus, and the power
// supply on that bus at its PMBus address.
#pragma once

#include <memory>

#include "sim/SimI2cBus.h"
#include "sim/SimMcp2221.h"
#include "sim/SimPowerSupply.h"

struct SimBridgedUnit {
    std::shared_ptr<SimI2cBus> bus = std::make_shared<SimI2cBus>();
    std::shared_ptr<SimPowerSupply> supply = std::make_shared<SimPowerSupply>();
    std::shared_ptr<SimMcp2221> bridge = std::make_shared<SimMcp2221>(bus);

    SimBridgedUnit() { bus->Attach(SimPowerSupply::kAddress7, supply); }
};
