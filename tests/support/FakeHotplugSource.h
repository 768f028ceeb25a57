// A hot-plug source a test drives by hand: events the simulated bus does not raise on its own (a
// memory stick, a serial adapter that is no unit, a volume) are emitted directly.
#pragma once

#include "link/HotplugSource.h"

class FakeHotplugSource final : public HotplugSource {
  public:
    QString UnitNodeOf(const std::string& hidPath) const override {
        return QString::fromStdString(hidPath);
    }

    void RaiseArrival() { emit Arrival(); }
    void RaiseSerialPortRemoved(const QString& portName) { emit SerialPortRemoved(portName); }
    void RaiseUnitNodeRemoved(const QString& node) { emit UnitNodeRemoved(node); }
};
