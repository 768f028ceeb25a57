/*
 * Implements the simulated bus: each plugged unit gets a shared Node holding its path, its unit, a
 * queue of input reports and its fault switches, and every SimHandle opened on it shares that
 * Node. A write hands the payload after the report id to the unit, and the unit's SendInputReport
 * calls fill the queue that Read drains. Unplug, MakeStale and Reenumerate retire a Node with
 * Leave, so handles still holding it get kNotFound, while any replacement Node serves later opens.
 * Settle relies on the unconfirmed count, which a handle raises on each report it reads and lowers
 * when it reads again or closes.
 */
#include "sim/SimTransport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>

struct SimTransport::Node final : SimPort {
    SimTransport* owner = nullptr;
    std::string path;
    std::shared_ptr<SimUnit> unit;

    // Separate from mutex: Write takes it only after releasing mutex, so a unit can call
    // SendInputReport, which locks mutex, while it handles a report.
    std::mutex unitMutex;  // one report at a time per unit

    std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    std::deque<SimReport> queue;
    bool present = true;
    bool held = false;    // a handle is open: the interface is claimed
    int unconfirmed = 0;  // reports read whose reader has not come back yet

    // Atomic because Open and Write read these without holding mutex.
    std::atomic<HidStatus> openFailure{HidStatus::kOk};
    std::atomic<bool> failWrites{false};
    std::atomic<bool> failReads{false};
    std::chrono::milliseconds writeStall{0};  // guarded by mutex
    std::atomic<int> stalledWrites{0};

    // A report sent after Leave is dropped, so a pulled unit never feeds a stale handle.
    void SendInputReport(const SimReport& report) override {
        std::lock_guard lock(mutex);
        if (present) {
            queue.push_back(report);
        }
        changed.notify_all();
    }
    void Reenumerate() override { owner->Reenumerate(*this); }

    // Clearing the queue drops reports nobody has read yet, and the notify wakes any blocked Read,
    // stalled Write or Settle so it can see the unit is gone.
    void Leave() {
        std::lock_guard lock(mutex);
        present = false;
        queue.clear();
        changed.notify_all();
    }
};

namespace {

class SimHandle final : public HidDevice {
  public:
    explicit SimHandle(std::shared_ptr<SimTransport::Node> node) : node_(std::move(node)) {}
    // Releasing the claim and notifying lets Open succeed again and ends a Settle wait on this
    // node, which stops waiting once the node is not held.
    ~SimHandle() override {
        std::lock_guard lock(node_->mutex);
        Confirm();
        node_->held = false;
        node_->changed.notify_all();
    }

    LinkResult<> Write(std::span<const std::uint8_t, kReportSize> report) override {
        {
            std::unique_lock lock(node_->mutex);
            // Presence is checked first, so an unplugged unit gives kNotFound even when failures
            // are also switched on.
            if (!node_->present) {
                return HidStatus::kNotFound;
            }
            if (node_->failWrites.load()) {
                return HidStatus::kFailed;
            }
            // A stalled write is counted, waits the whole stall unless the unit is pulled out, and
            // fails either way. The report never reaches the unit.
            if (node_->writeStall.count() > 0) {
                ++node_->stalledWrites;
                node_->changed.wait_for(lock, node_->writeStall, [&] { return !node_->present; });
                return HidStatus::kFailed;
            }
        }
        std::lock_guard unitLock(node_->unitMutex);
        // Index 0 of the report is the report id, so the unit gets the 64 payload bytes after it.
        node_->unit->HandleOutputReport(report.subspan<1, kReportPayloadSize>(), *node_);
        return {};
    }

    LinkResult<int> Read(std::span<std::uint8_t, kReportPayloadSize> payload,
                         std::chrono::milliseconds timeout) override {
        std::unique_lock lock(node_->mutex);
        // Coming back to read confirms the report this handle read last, before waiting for a new
        // one.
        Confirm();
        // On time-out with an empty queue the read returns 0 bytes rather than an error. An absent
        // unit outranks a read failure, which outranks queued reports.
        node_->changed.wait_for(lock, timeout, [&] {
            return !node_->present || node_->failReads.load() || !node_->queue.empty();
        });
        if (!node_->present) {
            return HidStatus::kNotFound;
        }
        if (node_->failReads.load()) {
            return HidStatus::kFailed;
        }
        if (node_->queue.empty()) {
            return 0;
        }
        std::copy(node_->queue.front().begin(), node_->queue.front().end(), payload.begin());
        node_->queue.pop_front();
        // The report stays unconfirmed until this handle reads again or closes, which is what
        // keeps Settle waiting.
        readPending_ = true;
        ++node_->unconfirmed;
        return kReportPayloadSize;
    }

  private:
    // Coming back to read (or closing) means the report read before has been dealt with.
    void Confirm() {
        if (readPending_) {
            readPending_ = false;
            --node_->unconfirmed;
            node_->changed.notify_all();
        }
    }

    std::shared_ptr<SimTransport::Node> node_;
    bool readPending_ = false;
};

}  // namespace

SimTransport::SimTransport() = default;

SimTransport::~SimTransport() {
    std::lock_guard lock(mutex_);
    for (auto& node : nodes_) {
        node->Leave();
    }
}

std::vector<HidInterfaceInfo> SimTransport::Enumerate(std::uint16_t vendorId,
                                                      std::uint16_t productId) {
    std::lock_guard lock(mutex_);
    std::vector<HidInterfaceInfo> found;
    for (const auto& node : nodes_) {
        if (node->unit->VendorId() == vendorId && node->unit->ProductId() == productId) {
            found.push_back({node->path, vendorId, productId});
        }
    }
    return found;
}

LinkResult<std::unique_ptr<HidDevice>> SimTransport::Open(const std::string& path) {
    std::shared_ptr<Node> node = Find(path);
    if (!node) {
        return HidStatus::kNotFound;
    }
    // A switched-on open failure is returned before presence or claim are checked.
    if (const HidStatus failure = node->openFailure.load(); failure != HidStatus::kOk) {
        return failure;
    }
    std::lock_guard lock(node->mutex);
    if (!node->present || node->held) {
        // Opening claims the interface, as the USB backend does: a second open is refused.
        return node->present ? HidStatus::kBusy : HidStatus::kNotFound;
    }
    node->held = true;
    // Reports queued while no handle was open are discarded.
    node->queue.clear();  // a new handle starts with nothing pending, like a fresh claim
    return std::unique_ptr<HidDevice>(std::make_unique<SimHandle>(node));
}

std::string SimTransport::Plug(std::shared_ptr<SimUnit> unit) {
    const std::string path = PlugNode(unit);
    // The arrival is raised after PlugNode has released the transport lock, so the listener may
    // call back into the transport.
    Raise({SimBusEvent::Kind::kArrival, path, unit->VendorId(), unit->ProductId(),
           unit->SerialPortName()});
    return path;
}

std::string SimTransport::PlugNode(std::shared_ptr<SimUnit> unit, std::string path) {
    auto node = std::make_shared<Node>();
    node->owner = this;
    node->unit = std::move(unit);
    std::lock_guard lock(mutex_);
    // Generated paths come from a counter that is never reset, so a unit plugged again after
    // removal gets a new path. Reenumerate passes in the old path to reuse it.
    node->path = path.empty() ? "sim:" + std::to_string(nextId_++) : std::move(path);
    nodes_.push_back(node);
    return node->path;
}

bool SimTransport::Unplug(const std::string& path) {
    std::shared_ptr<Node> node;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(nodes_.begin(), nodes_.end(),
                               [&](const auto& n) { return n->path == path; });
        if (it == nodes_.end()) {
            return false;
        }
        node = *it;
        nodes_.erase(it);
    }
    // Leave and the removal event both run after the transport lock is released, and the node is
    // already out of the list, so Enumerate and Find no longer see it.
    node->Leave();
    Raise({SimBusEvent::Kind::kRemoval, node->path, node->unit->VendorId(), node->unit->ProductId(),
           node->unit->SerialPortName()});
    return true;
}

bool SimTransport::MakeStale(const std::string& path) {
    // The fresh node takes the old one's place in the list, so plug order is kept. Its fault
    // switches start at their defaults, because none are copied from the old node.
    auto fresh = std::make_shared<Node>();
    std::shared_ptr<Node> old;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(nodes_.begin(), nodes_.end(),
                               [&](const auto& n) { return n->path == path; });
        if (it == nodes_.end()) {
            return false;
        }
        old = *it;
        fresh->owner = this;
        fresh->path = old->path;
        fresh->unit = old->unit;
        *it = fresh;
    }
    old->Leave();
    return true;
}

void SimTransport::Reenumerate(Node& node) {
    const std::string oldPath = node.path;
    // Unplug raises the removal event. If the path is already gone, no arrival follows.
    if (!Unplug(oldPath)) {
        return;
    }
    bool newPath = false;
    {
        std::lock_guard lock(mutex_);
        newPath = newPathAfterRestart_;
    }
    // A fresh node: handles on the old one stay dead even when the path is the same.
    const std::string path = PlugNode(node.unit, newPath ? std::string() : oldPath);
    Raise({SimBusEvent::Kind::kArrival, path, node.unit->VendorId(), node.unit->ProductId(),
           node.unit->SerialPortName()});
}

void SimTransport::SetNewPathAfterRestart(bool newPath) {
    std::lock_guard lock(mutex_);
    newPathAfterRestart_ = newPath;
}

std::vector<std::string> SimTransport::Paths() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& node : nodes_) {
        paths.push_back(node->path);
    }
    return paths;
}

std::shared_ptr<SimUnit> SimTransport::UnitAt(const std::string& path) const {
    auto node = Find(path);
    return node ? node->unit : nullptr;
}

void SimTransport::SetOpenFailure(const std::string& path, HidStatus status) {
    if (auto node = Find(path)) {
        node->openFailure.store(status);
    }
}

void SimTransport::SetWriteFailure(const std::string& path, bool fail) {
    if (auto node = Find(path)) {
        node->failWrites.store(fail);
    }
}

void SimTransport::SetReadFailure(const std::string& path, bool fail) {
    if (auto node = Find(path)) {
        std::lock_guard lock(node->mutex);
        node->failReads.store(fail);
        node->changed.notify_all();
    }
}

void SimTransport::SetWriteStall(const std::string& path, std::chrono::milliseconds stall) {
    if (auto node = Find(path)) {
        std::lock_guard lock(node->mutex);
        node->writeStall = stall;
        node->changed.notify_all();
    }
}

int SimTransport::StalledWrites(const std::string& path) const {
    auto node = Find(path);
    return node ? node->stalledWrites.load() : 0;
}

void SimTransport::SetListener(std::function<void(const SimBusEvent&)> listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

void SimTransport::Raise(const SimBusEvent& event) {
    std::function<void(const SimBusEvent&)> listener;
    {
        std::lock_guard lock(listenerMutex_);
        listener = listener_;
    }
    if (listener) {
        listener(event);
    }
}

void SimTransport::Settle() {
    std::vector<std::shared_ptr<Node>> nodes;
    {
        std::lock_guard lock(mutex_);
        // Waits run on a copy of the list, so units can be plugged or pulled while Settle blocks.
        nodes = nodes_;
    }
    // Bounded, so a test whose reader never comes back fails on its assertions instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (const auto& node : nodes) {
        std::unique_lock lock(node->mutex);
        // Every node shares one deadline, so the whole call is bounded by 5 s, not 5 s per node. A
        // node that is gone, not held or failing reads counts as settled.
        node->changed.wait_until(lock, deadline, [&] {
            return !node->present || !node->held || node->failReads.load() ||
                   (node->queue.empty() && node->unconfirmed == 0);
        });
    }
}

// Returns the first node whose path matches, or null, under the transport lock.
std::shared_ptr<SimTransport::Node> SimTransport::Find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (const auto& node : nodes_) {
        if (node->path == path) {
            return node;
        }
    }
    return nullptr;
}
