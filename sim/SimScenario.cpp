#include "sim/SimScenario.h"

#include "sim/SimBridgedUnit.h"
#include "sim/SimDirectUnit.h"

std::shared_ptr<SimUnit> MakeSimulatedUnit(std::string_view kind) {
    if (kind == "direct") {
        return std::make_shared<SimDirectUnit>();
    }
    if (kind == "bridged") {
        return SimBridgedUnit().bridge;  // the bridge keeps its bus, and the bus the supply
    }
    return nullptr;
}

std::vector<std::string> PlugScenario(SimTransport& bus, std::string_view list) {
    std::vector<std::string> unknown;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view kind = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        while (!kind.empty() && kind.front() == ' ') {
            kind.remove_prefix(1);
        }
        while (!kind.empty() && kind.back() == ' ') {
            kind.remove_suffix(1);
        }
        if (kind.empty()) {
            continue;
        }
        if (auto unit = MakeSimulatedUnit(kind)) {
            bus.Plug(std::move(unit));
        } else {
            unknown.emplace_back(kind);
        }
    }
    return unknown;
}
