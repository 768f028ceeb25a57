// Fuzz target: one poll of the bridged unit with every reply of the bridge chip taken from the
// input (64 bytes per command report, in the order the poll sends them), through the simulated
// bus, the channel's reader and the bridge commands into the PMBus decoding. One bus, bridge and
// model serve every input, as one long run of polls (what a poll leaves, such as the fan mode,
// carries over, as it does in the program).
#include <cmath>
#include <cstdlib>
#include <memory>

#include "fuzz/ReplayUnit.h"
#include "link/Mcp2221Protocol.h"
#include "render/GaugeCluster.h"
#include "support/SimBench.h"
#include "units/DeviceHID.h"

namespace {

struct Harness {
    SimBench sim;
    std::shared_ptr<ReplayUnit> unit =
        std::make_shared<ReplayUnit>(mcp2221::kVendorId, mcp2221::kProductId);
    DeviceHID device{sim.bus, sim.pacer};

    Harness() {
        sim.pacer.SetRecording(false);  // a list of every pause ever asked for would only grow
        sim.bus.Plug(unit);
        if (!device.hid.Open(mcp2221::kVendorId, mcp2221::kProductId)) {
            std::abort();  // the simulated bridge is always there
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness& harness = *new Harness;  // lives until the process ends
    DeviceHID& device = harness.device;
    harness.unit->Load(std::span(data, size));
    device.Poll();
    // Whatever came back (a rating of 0 makes the power gauge's target not a number on purpose),
    // the angle the dashboard eases towards it stays on the dial.
    for (const auto& target : device.gaugeTarget) {
        for (const float from : {0.0f, render::kGaugeSweepDegrees}) {
            const float angle = render::EaseGaugeAngle(from, target.load());
            if (!(angle >= 0.0f && angle <= render::kGaugeSweepDegrees)) {
                std::abort();
            }
        }
    }
    return 0;
}
