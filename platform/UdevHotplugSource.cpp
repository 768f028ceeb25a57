/*
 * Watches udev's event socket for whole USB devices and tty nodes and turns each event into one of
 * three signals: a USB device added, a USB device removed, or a USB serial port removed. The
 * notifier on the monitor socket calls ReadEvents on the object's thread. Interpret maps action,
 * subsystem, device type and name without touching udev, so it can be checked on its own.
 * UnitNodeOf goes the other way, from a HID path to the same kind of USB device name a removal
 * carries. When any setup step fails, notifier_ stays null and no signal is ever emitted.
 */
#include "platform/UdevHotplugSource.h"

#include <libudev.h>

#include <QSocketNotifier>

#include "platform/UsbHidPath.h"

namespace {

// Only whole USB devices and serial ports matter. Interface, hidraw and input nodes come and go
// whenever a HID interface is claimed or released (the kernel driver is detached and bound again),
// so counting those would make every open of a unit look like an arrival or a loss.
constexpr const char* kUsbSubsystem = "usb";
constexpr const char* kUsbDeviceType = "usb_device";
constexpr const char* kTtySubsystem = "tty";
constexpr std::string_view kActionAdd = "add";
constexpr std::string_view kActionRemove = "remove";
// USB serial ports: CDC ACM (the bridge chip) and USB-serial adapters.
constexpr std::string_view kSerialPortPrefixes[] = {"ttyACM", "ttyUSB"};

// libudev returns null for a missing property; an empty view compares unequal to every constant
// here.
std::string_view OrEmpty(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// The size is passed because a string_view need not end in a null character.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

UdevHotplugSource::UdevHotplugSource(QObject* parent) : HotplugSource(parent) {
    udev_ = udev_new();
    if (udev_ == nullptr) {
        return;
    }
    // The "udev" source gives events after udev has processed them, not the kernel's raw ones.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    // The filters let through whole USB devices and every tty node; tty names are narrowed by
    // prefix in Interpret.
    if (monitor_ == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, kUsbSubsystem, kUsbDeviceType) <
            0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, kTtySubsystem, nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        return;
    }
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0) {
        return;
    }
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UdevHotplugSource::ReadEvents);
}

UdevHotplugSource::~UdevHotplugSource() {
    delete notifier_;  // before the socket it watches is closed
    if (monitor_ != nullptr) {
        udev_monitor_unref(monitor_);
    }
    if (udev_ != nullptr) {
        udev_unref(udev_);
    }
}

void UdevHotplugSource::ReadEvents() {
    // The monitor socket does not block: drain what has queued up.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        Handle(device);
        // Interpret copies the name into a QString, so the device can be released right after
        // Handle.
        udev_device_unref(device);
    }
}

void UdevHotplugSource::Handle(udev_device* device) {
    const Event event = Interpret(
        OrEmpty(udev_device_get_action(device)), OrEmpty(udev_device_get_subsystem(device)),
        OrEmpty(udev_device_get_devtype(device)), OrEmpty(udev_device_get_sysname(device)));
    switch (event.kind) {
        case Event::Kind::kArrival:
            emit Arrival();
            break;
        case Event::Kind::kSerialPortRemoved:
            emit SerialPortRemoved(event.name);
            break;
        case Event::Kind::kUnitNodeRemoved:
            emit UnitNodeRemoved(event.name);
            break;
        case Event::Kind::kNone:
            break;
    }
}

UdevHotplugSource::Event UdevHotplugSource::Interpret(std::string_view action,
                                                      std::string_view subsystem,
                                                      std::string_view devtype,
                                                      std::string_view sysname) {
    const bool usbDevice = subsystem == kUsbSubsystem && devtype == kUsbDeviceType;
    // Only a USB device add counts as an arrival; a tty add falls through to kNone below.
    if (action == kActionAdd && usbDevice) {
        return {Event::Kind::kArrival, ToQString(sysname)};
    }
    // Other actions, such as change, bind or unbind, give kNone.
    if (action != kActionRemove) {
        return {};
    }
    if (usbDevice && !sysname.empty()) {
        return {Event::Kind::kUnitNodeRemoved, ToQString(sysname)};
    }
    if (subsystem == kTtySubsystem) {
        // ttyACM0 or ttyUSB1 match; ttyS0 or tty1 give kNone.
        for (std::string_view prefix : kSerialPortPrefixes) {
            if (sysname.starts_with(prefix)) {
                return {Event::Kind::kSerialPortRemoved, ToQString(sysname)};
            }
        }
    }
    return {};
}

QString UdevHotplugSource::UnitNodeOf(const std::string& hidPath) const {
    const UsbHidPath parsed = UsbHidPath::Parse(hidPath);
    switch (parsed.form) {
        case UsbHidPath::Form::kPortPath:
            // This form already names the USB device.
            return QString::fromStdString(parsed.device);
        case UsbHidPath::Form::kBusAddress:
            return UsbDeviceAt(parsed.bus, parsed.address);
        case UsbHidPath::Form::kNone:
            break;
    }
    return {};
}

QString UdevHotplugSource::UsbDeviceAt(unsigned bus, unsigned address) const {
    // The device is found by its busnum/devnum attributes, which are decimal.
    if (udev_ == nullptr) {
        return {};
    }
    // Bus 3 and address 7 become the strings "3" and "7", matched exactly against the attributes.
    const QByteArray busText = QByteArray::number(bus);
    const QByteArray addressText = QByteArray::number(address);
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (enumerate == nullptr) {
        return {};
    }
    QString device;
    if (udev_enumerate_add_match_subsystem(enumerate, kUsbSubsystem) >= 0 &&
        udev_enumerate_add_match_sysattr(enumerate, "busnum", busText.constData()) >= 0 &&
        udev_enumerate_add_match_sysattr(enumerate, "devnum", addressText.constData()) >= 0 &&
        udev_enumerate_scan_devices(enumerate) >= 0) {
        // Only the first match is used; a bus and address pair names at most one connected device.
        if (udev_list_entry* entry = udev_enumerate_get_list_entry(enumerate)) {
            if (udev_device* found =
                    udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry))) {
                device = QString::fromUtf8(udev_device_get_sysname(found));
                udev_device_unref(found);
            }
        }
    }
    // The enumeration is released whether or not a device matched.
    udev_enumerate_unref(enumerate);
    return device;
}
