/*
 * Turns a comma-separated list of kind names into units plugged into a SimTransport.
 * MakeSimulatedUnit builds a fresh unit for each of the two known names, and PlugScenario splits
 * the list, trims each item and plugs every known kind in list order.
 */
#include "sim/SimScenario.h"

#include "sim/SimBridgedUnit.h"
#include "sim/SimDirectUnit.h"

namespace {
constexpr std::string_view kDirectKind = "direct";
constexpr std::string_view kBridgedKind = "bridged";
}  // namespace

std::vector<std::string_view> SimulatedKinds() {
    return {kDirectKind, kBridgedKind};
}

std::shared_ptr<SimUnit> MakeSimulatedUnit(std::string_view kind) {
    if (kind == kDirectKind) {
        return std::make_shared<SimDirectUnit>();
    }
    if (kind == kBridgedKind) {
        // The program polls it for as long as it runs, and nobody reads the chip's log.
        SimBridgedUnit unit;
        unit.bridge->KeepLog(false);
        return unit.bridge;  // the bridge keeps its bus, and the bus the supply
    }
    return nullptr;
}

std::vector<std::string> PlugScenario(SimTransport& bus, std::string_view list) {
    std::vector<std::string> unknown;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view kind = list.substr(0, comma);
        // A list with no comma is a single kind. After the last comma the list becomes empty,
        // which ends the loop, so a trailing comma adds nothing.
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        while (!kind.empty() && (kind.front() == ' ' || kind.front() == '\t')) {
            kind.remove_prefix(1);
        }
        while (!kind.empty() && (kind.back() == ' ' || kind.back() == '\t')) {
            kind.remove_suffix(1);
        }
        // Blank items, as in "direct,,bridged" or an item of only spaces, are skipped and not
        // reported as unknown.
        if (kind.empty()) {
            continue;
        }
        if (auto unit = MakeSimulatedUnit(kind)) {
            bus.Plug(std::move(unit));
        } else {
            // The unknown kind is returned with its spaces and tabs already trimmed.
            unknown.emplace_back(kind);
        }
    }
    return unknown;
}
