// Chooses the HID backend: the real one, or the simulated bus when VANTORIX_SIMULATE lists the unit
// kinds to simulate (comma-separated: "direct", "bridged").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/HidTransport.h"

class SimTransport;

struct LinkChoice {
    std::unique_ptr<HidTransport> transport;
    SimTransport* simulated = nullptr;  // the simulated bus, when chosen
    std::vector<std::string> unknownKinds;
};

// `simulate` is the variable's value, or null when unset.
LinkChoice ChooseTransport(const char* simulate);
