// Real HID access through hidapi's libusb backend. The backend claims the unit's HID interface and
// detaches a bound kernel driver while the program holds it (the stock bridge driver hides the
// bridge's hidraw node, so the hidraw backend could not see a bridged unit).
#pragma once

#include "link/HidTransport.h"

class HidApiTransport final : public HidTransport {
  public:
    HidApiTransport();
    ~HidApiTransport() override;
    HidApiTransport(const HidApiTransport&) = delete;
    HidApiTransport& operator=(const HidApiTransport&) = delete;

    std::vector<HidInterfaceInfo> Enumerate(std::uint16_t vendorId,
                                            std::uint16_t productId) override;
    LinkResult<std::unique_ptr<HidDevice>> Open(const std::string& path) override;

  private:
    bool initialised_ = false;
};
