// One full poll of the bridged unit against the simulated bridge and power supply: first with the
// program's real pacing, beside the sum of the fixed pauses a poll must make; then with the
// zero-time pacer, which shows what the code itself costs around those pauses.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "link/Mcp2221Protocol.h"
#include "link/Pacer.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimTransport.h"
#include "units/DeviceHID.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A fresh simulated unit, opened. Callers poll once untimed so that the fan request is spent and
// every timed poll does the same work.
struct Stand {
    explicit Stand(Pacer& pacer) : device(bus, pacer) {
        bus.Plug(unit.bridge);
        if (!device.hid.Open(mcp2221::kVendorId, mcp2221::kProductId)) {
            std::fprintf(stderr, "the simulated unit did not open\n");
            std::abort();
        }
    }
    SimTransport bus;
    SimBridgedUnit unit;
    DeviceHID device;
};

}  // namespace

int main() {
    constexpr int kSleepingRuns = 5;
    constexpr int kZeroTimeRuns = 200;

    SimTransport* settleBus = nullptr;
    ZeroTimePacer zeroTime([&] {
        if (settleBus != nullptr) {
            settleBus->Settle();
        }
    });
    {
        Stand stand(zeroTime);
        settleBus = &stand.bus;
        stand.device.Poll();
        zeroTime.ClearPauses();
        stand.device.Poll();
        const auto floors = zeroTime.Total();
        const auto pauses = zeroTime.Pauses().size();
        settleBus = nullptr;

        SleepingPacer sleeping;
        Stand real(sleeping);
        real.device.Poll();
        double worst = 0.0, total = 0.0;
        for (int i = 0; i < kSleepingRuns; ++i) {
            const auto start = Clock::now();
            real.device.Poll();
            const double ms = Milliseconds(Clock::now() - start);
            total += ms;
            worst = std::max(worst, ms);
        }
        std::printf("bridged poll, real pacing:  mean %.1f ms, worst %.1f ms over %d polls\n",
                    total / kSleepingRuns, worst, kSleepingRuns);
        std::printf("  floors the poll must pause: %lld ms in %zu pauses (of the 1000 ms period)\n",
                    static_cast<long long>(floors.count()), pauses);
        std::printf("  above the floors (mean):     %.1f ms\n",
                    total / kSleepingRuns - static_cast<double>(floors.count()));
    }
    {
        Stand stand(zeroTime);
        settleBus = &stand.bus;
        stand.device.Poll();
        zeroTime.SetRecording(false);
        const auto start = Clock::now();
        for (int i = 0; i < kZeroTimeRuns; ++i) {
            stand.device.Poll();
        }
        const double ms = Milliseconds(Clock::now() - start) / kZeroTimeRuns;
        settleBus = nullptr;
        std::printf(
            "bridged poll, zero-time pacing: %.3f ms per poll over %d polls "
            "(code, simulated chip and reader hand-offs)\n",
            ms, kZeroTimeRuns);
    }
    return 0;
}
