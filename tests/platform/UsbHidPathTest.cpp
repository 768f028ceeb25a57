#include "platform/UsbHidPath.h"

#include <gtest/gtest.h>

namespace {

using Form = UsbHidPath::Form;

TEST(UsbHidPath, ParsesBothFormsOfTheLibusbBackendAndNothingElse) {
    struct Case {
        const char* path;
        Form form;
        const char* device;
        unsigned bus;
        unsigned address;
    };
    const Case cases[] = {
        {"1-1.4:1.2", Form::kPortPath, "1-1.4", 0, 0},
        {"3-2:1.0", Form::kPortPath, "3-2", 0, 0},
        {"2-1.3.1.2:1.0", Form::kPortPath, "2-1.3.1.2", 0, 0},
        {"10-11:2.13", Form::kPortPath, "10-11", 0, 0},
        {"0001:0004:02", Form::kBusAddress, "", 1, 4},
        {"00ff:00Fe:00", Form::kBusAddress, "", 255, 254},
        // Near misses of the port path.
        {"1-1.4", Form::kNone, "", 0, 0},        // no interface part
        {"1-1.4:1", Form::kNone, "", 0, 0},      // interface without configuration
        {"1-1.4:1.2.3", Form::kNone, "", 0, 0},  // one dot too many
        {"1-1..4:1.2", Form::kNone, "", 0, 0},   // empty port
        {"1-1.4.:1.2", Form::kNone, "", 0, 0},   // trailing dot
        {"-1.4:1.2", Form::kNone, "", 0, 0},     // no bus
        {"1-:1.2", Form::kNone, "", 0, 0},       // no port
        {"a-1:1.2", Form::kNone, "", 0, 0},      // bus not a number
        {"1-1.4:1.2 ", Form::kNone, "", 0, 0},   // trailing blank
        {"../1-1:1.0", Form::kNone, "", 0, 0},   // would leave the sysfs folder
        // Near misses of the bus-address form.
        {"001:0004:02", Form::kNone, "", 0, 0},    // short bus field
        {"0001:0004:2", Form::kNone, "", 0, 0},    // short interface field
        {"0001:0004", Form::kNone, "", 0, 0},      // no interface
        {"0001:0004:02:", Form::kNone, "", 0, 0},  // extra field
        {"00g1:0004:02", Form::kNone, "", 0, 0},   // not hex
        {"+001:0004:02", Form::kNone, "", 0, 0},   // signed
        // Other backends and the simulated units.
        {"/dev/hidraw0", Form::kNone, "", 0, 0},
        {"sim:1", Form::kNone, "", 0, 0},
        {"", Form::kNone, "", 0, 0},
        {":", Form::kNone, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const UsbHidPath parsed = UsbHidPath::Parse(c.path);
        EXPECT_EQ(parsed.form, c.form);
        EXPECT_EQ(parsed.device, c.device);
        EXPECT_EQ(parsed.bus, c.bus);
        EXPECT_EQ(parsed.address, c.address);
    }
}

}  // namespace
