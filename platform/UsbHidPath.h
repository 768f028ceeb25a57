// What a HID path of hidapi's libusb backend says about the USB device behind it. The backend
// names an interface either after its sysfs node, "1-1.4:1.2" (bus-ports, then
// configuration.interface), or, in older releases, "0001:0004:02" (bus number, device address and
// interface number in hex). Any other path (hidraw nodes, simulated units) names no USB device.
#pragma once

#include <string>
#include <string_view>

struct UsbHidPath {
    enum class Form { kNone, kPortPath, kBusAddress };
    Form form = Form::kNone;
    std::string device;    // port path: the USB device's sysfs name, "1-1.4"
    unsigned bus = 0;      // bus-address form: bus number
    unsigned address = 0;  // bus-address form: device address on that bus

    static UsbHidPath Parse(std::string_view path);
};
