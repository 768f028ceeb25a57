// The model of a bridged unit: a power supply whose PMBus port is reached through the USB-I2C bridge
// chip at the other end of the inherited channel.
#pragma once

#include <atomic>

#include "units/Device.h"

class DeviceHID : public Device {
public:
    DeviceHID(HidTransport& transport, Pacer& pacer);

    // Fan control: the UI writes the request, the next poll carries it out.
    std::atomic<int> fanDuty{20};    // custom duty, percent, 20..100
    std::atomic<int> fanRequest{1};  // 0 nothing to send, 1 automatic, 2 the custom duty
    int fanMode = 1;                 // 1 automatic, 2 custom
    int startWithSystem = 2;         // 2 on, 1 off
};
