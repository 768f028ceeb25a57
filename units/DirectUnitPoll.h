// One poll of the direct unit: the read request, its reply decoded into plain readings. A refused
// write leaves the channel's previous reply in place, which is decoded again.
#pragma once

#include <array>

#include "units/CCDataProcessing.h"

class CCUsbHid;

// Output rails of the direct unit, in the order of DirectReadings::rails.
enum DirectRail { kRail5V = 0, kRail12V, kRail3V3, kRailMinus12V, kRail5Vsb, kRailCount };

struct DirectReadings {
    std::array<float, kRailCount> rails{};
    float energy = 0.0f;        // kWh
    float inputVoltage = 0.0f;  // V
    float inputCurrent = 0.0f;  // A
    float inputPower = 0.0f;    // W
    int fanSpeed = 0;           // RPM
    int temperature = 0;        // degrees C
};

// `clearEnergy` first asks the unit to zero its energy counter.
DirectReadings PollDirectUnit(CCUsbHid& channel, CCDataProcessing& decoder, bool clearEnergy);
