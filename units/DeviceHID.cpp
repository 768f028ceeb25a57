#include "units/DeviceHID.h"

DeviceHID::DeviceHID(HidTransport& transport, Pacer& pacer) : Device(transport, pacer) {}
