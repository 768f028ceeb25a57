/*
 * Splits a HID path at its first colon and tries the port-path form, then the bus-address form, on
 * the two halves. A path that fits neither gives a default UsbHidPath with form kNone.
 */
#include "platform/UsbHidPath.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace {

constexpr char kDeviceSeparator = ':';   // between the device and its configuration.interface
constexpr char kBusPortSeparator = '-';  // between the bus and the first port
constexpr char kSubSeparator = '.';      // between hub ports, and configuration and interface
constexpr std::size_t kBusAddressFieldWidth = 4;
constexpr std::size_t kInterfaceFieldWidth = 2;
constexpr int kHex = 16;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// One or more decimal numbers joined by `separator`.
bool IsNumberList(std::string_view text, char separator) {
    // digitSeen is cleared at each separator, so a list may not start or end with one, or hold two
    // in a row: "1.4" passes, while "1.", ".4" and "1..4" fail.
    bool digitSeen = false;
    for (const char c : text) {
        if (IsDigit(c)) {
            digitSeen = true;
        } else if (c == separator && digitSeen) {
            digitSeen = false;
        } else {
            return false;
        }
    }
    return digitSeen;
}

bool ParseHexField(std::string_view field, std::size_t width, unsigned& value) {
    if (field.size() != width) {
        return false;
    }
    const auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), value, kHex);
    // The end check rejects a field with trailing non-hex characters, such as "00g1", where
    // from_chars would stop short.
    return error == std::errc() && end == field.data() + field.size();
}

}  // namespace

UsbHidPath UsbHidPath::Parse(std::string_view path) {
    UsbHidPath parsed;
    const std::size_t colon = path.find(kDeviceSeparator);
    if (colon == std::string_view::npos) {
        return parsed;
    }
    const std::string_view device = path.substr(0, colon);
    const std::string_view rest = path.substr(colon + 1);

    // "bus-port[.port...]:configuration.interface"
    const std::size_t dash = device.find(kBusPortSeparator);
    // "1-1.4:1.2" splits into device "1-1.4" and rest "1.2"; exactly one dot in rest marks
    // configuration.interface.
    if (dash != std::string_view::npos && IsNumber(device.substr(0, dash)) &&
        IsNumberList(device.substr(dash + 1), kSubSeparator) && IsNumberList(rest, kSubSeparator) &&
        std::count(rest.begin(), rest.end(), kSubSeparator) == 1) {
        parsed.form = Form::kPortPath;
        parsed.device = std::string(device);
        return parsed;
    }

    // "bbbb:dddd:ii"
    const std::size_t second = rest.find(kDeviceSeparator);
    unsigned interface = 0;
    // "0001:0004:02" gives bus 1 and address 4; the interface number is checked but not kept.
    if (second != std::string_view::npos &&
        ParseHexField(device, kBusAddressFieldWidth, parsed.bus) &&
        ParseHexField(rest.substr(0, second), kBusAddressFieldWidth, parsed.address) &&
        ParseHexField(rest.substr(second + 1), kInterfaceFieldWidth, interface)) {
        parsed.form = Form::kBusAddress;
        return parsed;
    }
    // A fresh value is returned, since the failed attempt may already have written bus.
    return UsbHidPath{};
}
