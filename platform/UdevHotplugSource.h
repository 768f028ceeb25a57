// Hot-plug events from the udev device manager: its "udev" netlink monitor is read through a socket
// notifier on the thread that owns the source. Where no udev daemon runs (containers, CI) the
// monitor simply never fires.
#pragma once

#include <QString>
#include <string_view>

#include "link/HotplugSource.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;
struct udev_device;

class UdevHotplugSource final : public HotplugSource {
    Q_OBJECT
  public:
    explicit UdevHotplugSource(QObject* parent = nullptr);
    ~UdevHotplugSource() override;
    UdevHotplugSource(const UdevHotplugSource&) = delete;
    UdevHotplugSource& operator=(const UdevHotplugSource&) = delete;

    // Names the USB device (its sysfs name, "1-1.4") holding a HID interface of the libusb backend.
    QString UnitNodeOf(const std::string& hidPath) const override;

    // False when the monitor could not be set up; the source then stays silent.
    bool IsListening() const { return notifier_ != nullptr; }

    // What one device event means here.
    struct Event {
        enum class Kind { kNone, kArrival, kSerialPortRemoved, kUnitNodeRemoved };
        Kind kind = Kind::kNone;
        QString name;  // port name or USB device name
    };
    static Event Interpret(std::string_view action, std::string_view subsystem,
                           std::string_view devtype, std::string_view sysname);

  private:
    void ReadEvents();
    void Handle(udev_device* device);
    // The sysfs name of the USB device at this bus number and address, empty when none is.
    QString UsbDeviceAt(unsigned bus, unsigned address) const;

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};
