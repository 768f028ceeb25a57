// Fuzz target: the direct unit's reply, as any bytes the unit might send, through the simulated
// bus into the model's poll and decode. Each 64 bytes of input answer one poll (up to four).
// One bus, unit and model serve every input, as one long run of polls: a channel's start and stop
// cost far more than a poll.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "fuzz/ReplayUnit.h"
#include "support/SimBench.h"
#include "units/Device.h"
#include "units/DirectUnitProtocol.h"

namespace {

constexpr int kMaxPolls = 4;

// What the dashboard relies on whatever the unit sent: finite readings, gauges never past full.
void CheckReadings(const Device& device) {
    for (const auto& target : device.gaugeTarget) {
        if (std::isnan(target.load()) || target.load() > Device::kGaugeSweep) {
            std::abort();
        }
    }
    for (const auto& rail : device.rails) {
        if (!std::isfinite(rail.load())) {
            std::abort();
        }
    }
    if (!std::isfinite(device.energy.load()) || !std::isfinite(device.inputCurrent.load())) {
        std::abort();
    }
}

struct Harness {
    SimBench sim;
    std::shared_ptr<ReplayUnit> unit =
        std::make_shared<ReplayUnit>(direct::kVendorId, direct::kProductId);
    Device device{sim.bus, sim.pacer};

    Harness() {
        sim.pacer.SetRecording(false);  // a list of every pause ever asked for would only grow
        sim.bus.Plug(unit);
        if (!device.hid.Open(direct::kVendorId, direct::kProductId)) {
            std::abort();  // the simulated unit is always there
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness& harness = *new Harness;  // lives until the process ends
    Device& device = harness.device;
    harness.unit->Load(std::span(data, size));
    const int polls = std::min<int>(kMaxPolls, static_cast<int>(size / kReportPayloadSize) + 1);
    for (int i = 0; i < polls; ++i) {
        device.Poll();
        CheckReadings(device);
    }
    return 0;
}
