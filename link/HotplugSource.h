// What the window hears of devices coming and going, whatever reports it underneath (the system's
// device manager, or the simulated bus). Every signal is emitted on the thread the source lives on,
// the UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class HotplugSource : public QObject {
    Q_OBJECT
  public:
    explicit HotplugSource(QObject* parent = nullptr) : QObject(parent) {}
    ~HotplugSource() override = default;

    // The name under which UnitNodeRemoved will report the device that holds this HID interface
    // (a path from HidTransport::Enumerate). Ask while the unit is open, as the device may no
    // longer be known once it is gone. Empty when it cannot be told; empty never matches a removal.
    virtual QString UnitNodeOf(const std::string& hidPath) const = 0;

  signals:
    // Some device was added: a unit may have come.
    void Arrival();
    // A serial port went away (the bridge chip of a bridged unit is one).
    void SerialPortRemoved(const QString& portName);
    // A USB device went away; `node` compares equal to UnitNodeOf() of the HID paths it held.
    void UnitNodeRemoved(const QString& node);
};
