// Builds the simulated bus that VANTORIX_SIMULATE asks for: a comma-separated list of unit kinds
// present at start ("direct", "bridged").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimTransport.h"
#include "sim/SimUnit.h"

// The unit kinds this build simulates, in the order they are listed to the user.
std::vector<std::string_view> SimulatedKinds();

// A new simulated unit of the named kind, or null for a kind this build does not simulate.
std::shared_ptr<SimUnit> MakeSimulatedUnit(std::string_view kind);

// Plugs one unit per listed kind, in list order. Returns the kinds that were not understood.
std::vector<std::string> PlugScenario(SimTransport& bus, std::string_view list);
