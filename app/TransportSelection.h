// Chooses the HID backend and the hot-plug source that goes with it: the real ones, or the
// simulated bus when VANTORIX_SIMULATE lists the unit kinds to simulate ("direct", "bridged").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/HidTransport.h"
#include "link/HotplugSource.h"

class SimTransport;

struct LinkChoice {
    std::unique_ptr<HidTransport> transport;
    SimTransport* simulated = nullptr;  // the simulated bus, when chosen
    std::unique_ptr<HotplugSource> hotplug;
    std::vector<std::string> unknownKinds;
};

// `simulate` is the variable's value, or null when unset. A value that names no kind at all (empty,
// or only commas and blanks) counts as unset. Call on the UI thread.
LinkChoice ChooseTransport(const char* simulate);

// The one line that tells about kinds the variable names but this build does not simulate, with
// the valid kinds; empty when there are none. Each kind is shown printable and cut short.
std::string UnknownKindsMessage(const std::vector<std::string>& unknownKinds);
