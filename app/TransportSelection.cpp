#include "app/TransportSelection.h"

#include "platform/HidApiTransport.h"
#include "platform/UdevHotplugSource.h"
#include "sim/SimHotplugSource.h"
#include "sim/SimScenario.h"
#include "sim/SimTransport.h"

LinkChoice ChooseTransport(const char* simulate) {
    LinkChoice choice;
    if (simulate == nullptr) {
        choice.transport = std::make_unique<HidApiTransport>();
        choice.hotplug = std::make_unique<UdevHotplugSource>();
        return choice;
    }
    auto bus = std::make_unique<SimTransport>();
    choice.hotplug = std::make_unique<SimHotplugSource>(*bus);
    choice.unknownKinds = PlugScenario(*bus, simulate);
    choice.simulated = bus.get();
    choice.transport = std::move(bus);
    return choice;
}
