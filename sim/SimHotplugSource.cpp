#include "sim/SimHotplugSource.h"

#include <mutex>

#include "sim/SimTransport.h"

// Shared with the bus's listener, which may still be running on another thread while the source is
// destroyed: the source clears `target` under the lock, so no event is queued to a dead object.
struct SimHotplugSource::Relay {
    std::mutex mutex;
    SimHotplugSource* target = nullptr;
};

SimHotplugSource::SimHotplugSource(SimTransport& bus, QObject* parent)
    : HotplugSource(parent), bus_(bus), relay_(std::make_shared<Relay>()) {
    relay_->target = this;
    bus_.SetListener([relay = relay_](const SimBusEvent& event) {
        std::lock_guard lock(relay->mutex);
        if (SimHotplugSource* target = relay->target) {
            // Queued even when raised on the owning thread, so events keep their order.
            QMetaObject::invokeMethod(
                target, [target, event] { target->Deliver(event); }, Qt::QueuedConnection);
        }
    });
}

SimHotplugSource::~SimHotplugSource() {
    {
        std::lock_guard lock(relay_->mutex);
        relay_->target = nullptr;
    }
    bus_.SetListener(nullptr);
}

QString SimHotplugSource::UnitNodeOf(const std::string& hidPath) const {
    return QString::fromStdString(hidPath);
}

void SimHotplugSource::Deliver(const SimBusEvent& event) {
    if (event.kind == SimBusEvent::Kind::kArrival) {
        emit Arrival();
        return;
    }
    if (!event.serialPort.empty()) {
        emit SerialPortRemoved(QString::fromStdString(event.serialPort));
    }
    emit UnitNodeRemoved(QString::fromStdString(event.path));
}
