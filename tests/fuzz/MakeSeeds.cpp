// Writes the fuzz targets' seed inputs from the simulated units' own answers: every reply a
// unit sends during a poll, 64 bytes each, in order, which is the input format of the targets.
// Usage: make_fuzz_seeds <corpus dir>   (writes <dir>/direct_reply/* and <dir>/bridged_poll/*)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/Mcp2221Protocol.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimDirectUnit.h"
#include "support/SimBench.h"
#include "units/BridgedUnitProtocol.h"
#include "units/DeviceHID.h"
#include "units/DirectUnitProtocol.h"

namespace {

// Passes a unit's answers on and keeps a copy of each.
class RecordingPort final : public SimPort {
  public:
    // Holds references only: it lives for one HandleOutputReport call, during which the wrapped
    // port and the record it appends to both stay alive.
    RecordingPort(SimPort& inner, std::vector<std::uint8_t>& record)
        : inner_(inner), record_(record) {}
    // The reply is copied into the record before it is passed on, so the record keeps replies in
    // the order the unit sent them, each as a whole 64-byte report.
    void SendInputReport(const SimReport& report) override {
        record_.insert(record_.end(), report.begin(), report.end());
        inner_.SendInputReport(report);
    }
    void Reenumerate() override { inner_.Reenumerate(); }

  private:
    SimPort& inner_;
    std::vector<std::uint8_t>& record_;
};

// Wraps another unit under the same vendor and product ids, so opening by those ids reaches the
// wrapper. For each output report it hands the inner unit a short-lived RecordingPort, and that
// port copies every reply into record_.
class RecordingUnit final : public SimUnit {
  public:
    explicit RecordingUnit(std::shared_ptr<SimUnit> inner) : inner_(std::move(inner)) {}
    std::uint16_t VendorId() const override { return inner_->VendorId(); }
    std::uint16_t ProductId() const override { return inner_->ProductId(); }
    void HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize> payload,
                            SimPort& port) override {
        // The same lock guards Record, so a copy is never taken while a report's replies are still
        // being appended.
        std::lock_guard lock(mutex_);
        RecordingPort recording(port, record_);
        inner_->HandleOutputReport(payload, recording);
    }
    // Returns a copy of everything recorded so far, not a reference into the live record.
    std::vector<std::uint8_t> Record() {
        std::lock_guard lock(mutex_);
        return record_;
    }

  private:
    std::shared_ptr<SimUnit> inner_;
    std::mutex mutex_;
    std::vector<std::uint8_t> record_;
};

// Creates any missing folders first. The return value is the stream's state after the write, but
// the printed size is the number of bytes asked for, whether or not they were written.
bool Save(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    std::printf("%s: %zu bytes\n", file.c_str(), bytes.size());
    return static_cast<bool>(out);
}

// Model must be constructible from the bench's bus and pacer and must expose hid and Poll. A unit
// that cannot be opened aborts the run, so no empty seed is written.
template <typename Model>
std::vector<std::uint8_t> RecordPoll(std::shared_ptr<SimUnit> unit) {
    SimBench sim;
    auto recorder = std::make_shared<RecordingUnit>(std::move(unit));
    sim.bus.Plug(recorder);
    Model model(sim.bus, sim.pacer);
    if (!model.hid.Open(recorder->VendorId(), recorder->ProductId())) {
        std::fprintf(stderr, "the simulated unit did not open\n");
        std::abort();
    }
    model.Poll();
    return recorder->Record();
}

std::vector<std::uint8_t> DirectPoll(const std::function<void(SimDirectUnit&)>& setUp) {
    auto unit = std::make_shared<SimDirectUnit>();
    unit->SetDrifting(false);
    // setUp runs after drifting is switched off, so whatever it sets is what the poll meets.
    setUp(*unit);
    return RecordPoll<Device>(unit);
}

std::vector<std::uint8_t> BridgedPoll(const std::function<void(SimPowerSupply&)>& setUp) {
    SimBridgedUnit unit;
    unit.supply->SetDrifting(false);
    setUp(*unit.supply);
    // The supply is set up, but the bridge is what gets plugged and recorded, so the seed holds
    // the bridge's reports.
    return RecordPoll<DeviceHID>(unit.bridge);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <corpus dir>\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    // Each later line calls Save before the && ok, so every seed is still written after an earlier
    // failure.
    bool ok = Save(dir / "direct_reply/readings", DirectPoll([](SimDirectUnit&) {}));
    ok = Save(dir / "direct_reply/extremes", DirectPoll([](SimDirectUnit& unit) {
                  std::array<std::uint8_t, direct::kReplySize> reply{};
                  for (int offset :
                       {direct::kOffInputVoltage, direct::kOffInputCurrent, direct::kOffInputPower,
                        direct::kOffFanSpeed, direct::kOff5Vsb, direct::kOff12V, direct::kOff5V,
                        direct::kOff3V3, direct::kOffMinus12V, direct::kOffTemperature,
                        direct::kOffEnergy}) {
                      reply[offset + 3] = 0x80;  // the most negative reading
                  }
                  unit.SetRawReply(reply);
              })) &&
         ok;
    ok = Save(dir / "bridged_poll/good", BridgedPoll([](SimPowerSupply&) {})) && ok;
    ok = Save(dir / "bridged_poll/bad-pec-fan", BridgedPoll([](SimPowerSupply& supply) {
                  supply.CorruptPec(bridged::kCmdReadFanSpeed1, true);
              })) &&
         ok;
    ok = Save(dir / "bridged_poll/refused-temperature", BridgedPoll([](SimPowerSupply& supply) {
                  supply.RefuseCommand(bridged::kCmdReadTemperature2, true);
              })) &&
         ok;
    // Returns 0 only when all five saves succeeded, and 2 for wrong usage.
    return ok ? 0 : 1;
}
