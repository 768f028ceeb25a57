#include "platform/HidApiTransport.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/UsbHidPath.h"

namespace {

class HidApiDevice final : public HidDevice {
  public:
    explicit HidApiDevice(hid_device* device) : device_(device) {}
    // The channel only drops its last reference once no read is under way.
    ~HidApiDevice() override { hid_close(device_); }

    LinkResult<> Write(std::span<const std::uint8_t, kReportSize> report) override {
        if (hid_write(device_, report.data(), report.size()) != kReportSize) {
            return HidStatus::kFailed;
        }
        return {};
    }

    LinkResult<int> Read(std::span<std::uint8_t, kReportPayloadSize> payload,
                         std::chrono::milliseconds timeout) override {
        const int length = hid_read_timeout(device_, payload.data(), payload.size(),
                                            static_cast<int>(timeout.count()));
        if (length < 0) {
            return HidStatus::kFailed;  // the device failed or went away
        }
        return length;
    }

  private:
    hid_device* device_;
};

constexpr const char* kUsbSysfsDevices = "/sys/bus/usb/devices/";

// The usbfs node of the interface's USB device, whose permissions decide whether the system would
// let us in; empty when the path names no USB device.
std::string UsbfsNodeOf(const std::string& path) {
    const UsbHidPath parsed = UsbHidPath::Parse(path);
    unsigned bus = parsed.bus;
    unsigned address = parsed.address;
    if (parsed.form == UsbHidPath::Form::kNone) {
        return {};
    }
    if (parsed.form == UsbHidPath::Form::kPortPath) {
        const std::string sysfs = kUsbSysfsDevices + parsed.device + "/";
        std::ifstream busFile(sysfs + "busnum");
        std::ifstream addressFile(sysfs + "devnum");
        if (!(busFile >> bus) || !(addressFile >> address)) {
            return {};
        }
    }
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
    return node;
}

// The interface's sysfs node, "/sys/bus/usb/devices/1-1.4:1.2", or empty for a path of another
// form.
std::string InterfaceNodeOf(const std::string& path) {
    if (UsbHidPath::Parse(path).form != UsbHidPath::Form::kPortPath) {
        return {};
    }
    return kUsbSysfsDevices + path;
}

// A program that claims an interface through libusb binds it to the kernel's "usbfs" driver; since
// our own handle is not open, someone else holds it.
bool HeldByAnotherProgram(const std::string& path) {
    constexpr const char* kClaimedByProgram = "usbfs";
    const std::string node = InterfaceNodeOf(path);
    if (node.empty()) {
        return false;
    }
    std::error_code error;
    const auto driver = std::filesystem::read_symlink(node + "/driver", error);
    return !error && driver.filename() == kClaimedByProgram;
}

bool AccessDenied(const std::string& path) {
    const std::string node = UsbfsNodeOf(path);
    return !node.empty() && ::access(node.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

}  // namespace

HidApiTransport::HidApiTransport() : initialised_(hid_init() == 0) {}

HidApiTransport::~HidApiTransport() {
    if (initialised_) {
        hid_exit();
    }
}

std::vector<HidInterfaceInfo> HidApiTransport::Enumerate(std::uint16_t vendorId,
                                                         std::uint16_t productId) {
    std::vector<HidInterfaceInfo> found;
    if (!initialised_) {
        return found;
    }
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (hid_device_info* info = list; info != nullptr; info = info->next) {
        if (info->path == nullptr || info->vendor_id != vendorId || info->product_id != productId) {
            continue;
        }
        const std::string path = info->path;
        const bool seen = std::any_of(found.begin(), found.end(),
                                      [&](const HidInterfaceInfo& i) { return i.path == path; });
        if (!seen) {
            found.push_back({path, info->vendor_id, info->product_id});
        }
    }
    hid_free_enumeration(list);
    return found;
}

LinkResult<std::unique_ptr<HidDevice>> HidApiTransport::Open(const std::string& path) {
    if (!initialised_) {
        return HidStatus::kFailed;
    }
    hid_device* device = hid_open_path(path.c_str());
    if (device == nullptr) {
        return AccessDenied(path)           ? HidStatus::kAccessDenied
               : HeldByAnotherProgram(path) ? HidStatus::kBusy
                                            : HidStatus::kFailed;
    }
    return std::unique_ptr<HidDevice>(std::make_unique<HidApiDevice>(device));
}
