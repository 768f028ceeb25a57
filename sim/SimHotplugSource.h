// The simulated bus's plug, pull and reset events as hot-plug events. The bus may raise them on any
// thread (a reset during a poll re-enumerates the chip on the poll worker), so each one is queued
// to the thread the source lives on and emitted there.
#pragma once

#include <memory>

#include "link/HotplugSource.h"

class SimTransport;
struct SimBusEvent;

class SimHotplugSource final : public HotplugSource {
    Q_OBJECT
  public:
    // Listens to `bus` until destroyed; the bus must outlive the source.
    explicit SimHotplugSource(SimTransport& bus, QObject* parent = nullptr);
    ~SimHotplugSource() override;
    SimHotplugSource(const SimHotplugSource&) = delete;
    SimHotplugSource& operator=(const SimHotplugSource&) = delete;

    // A simulated unit's node is its HID path.
    QString UnitNodeOf(const std::string& hidPath) const override;

  private:
    struct Relay;
    void Deliver(const SimBusEvent& event);

    SimTransport& bus_;
    std::shared_ptr<Relay> relay_;
};
