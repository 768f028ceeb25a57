// The simulated USB bus: a set of simulated units behind the same HidTransport interface as real
// devices. Tests plug units in and pull them out at any time, and can make an open, a write or a
// read fail on demand.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/HidTransport.h"
#include "sim/SimUnit.h"

struct SimBusEvent {
    enum class Kind { kArrival, kRemoval };
    Kind kind = Kind::kArrival;
    std::string path;  // HID node of the unit
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serialPort;  // serial port that came or went with it, empty when none
};

class SimTransport final : public HidTransport {
  public:
    SimTransport();
    ~SimTransport() override;

    std::vector<HidInterfaceInfo> Enumerate(std::uint16_t vendorId,
                                            std::uint16_t productId) override;
    LinkResult<std::unique_ptr<HidDevice>> Open(const std::string& path) override;

    // Plugs a unit in after those already present and returns its path.
    std::string Plug(std::shared_ptr<SimUnit> unit);
    // Pulls a unit out: its open handles fail from now on. False when the path is not present.
    bool Unplug(const std::string& path);
    // The unit is reset behind the host's back (a suspend and resume, a USB reset): every open
    // handle goes stale, no event is raised, and the unit is there to be opened again under the
    // same path. False when the path is not present.
    bool MakeStale(const std::string& path);
    std::vector<std::string> Paths() const;
    std::shared_ptr<SimUnit> UnitAt(const std::string& path) const;

    // Fault knobs, per plugged unit. kOk clears an open failure.
    void SetOpenFailure(const std::string& path, HidStatus status);
    void SetWriteFailure(const std::string& path, bool fail);
    void SetReadFailure(const std::string& path, bool fail);
    // A unit that stops taking reports: each write blocks for `stall` (or until the unit is pulled
    // out) and then fails, as a write that runs into the backend's time-out. Zero ends the stall.
    void SetWriteStall(const std::string& path, std::chrono::milliseconds stall);
    // Writes that have run into the stall so far.
    int StalledWrites(const std::string& path) const;

    // A unit that restarts (a bridge chip reset) leaves the bus and comes back under the same path,
    // as a USB backend that names a device by bus and port sees it. Tests may ask for a new path
    // instead, as a backend that names devices by their enumeration would give.
    void SetNewPathAfterRestart(bool newPath);

    // Told of every arrival and removal, on the thread that caused it.
    void SetListener(std::function<void(const SimBusEvent&)> listener);

    // Waits until every input report queued so far has been read and its reader has come back for
    // the next one, so a paced caller looks at a reply that has really arrived.
    void Settle();

    struct Node;

  private:
    friend struct Node;
    void Reenumerate(Node& node);
    void Raise(const SimBusEvent& event);
    std::shared_ptr<Node> Find(const std::string& path) const;
    std::string PlugNode(std::shared_ptr<SimUnit> unit, std::string path = {});

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Node>> nodes_;  // present units, in plug order
    int nextId_ = 1;
    bool newPathAfterRestart_ = false;
    std::mutex listenerMutex_;
    std::function<void(const SimBusEvent&)> listener_;
};
