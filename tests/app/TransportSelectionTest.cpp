/*
 * Checks how ChooseTransport reads the VANTORIX_SIMULATE value and how UnknownKindsMessage reports
 * unknown kinds. A value is split on commas and trimmed. Valid kinds become simulated units and
 * misspelt ones are collected. UnknownKindsMessage turns those collected kinds into one bounded
 * warning line.
 */
#include <gtest/gtest.h>

#include "app/TransportSelection.h"
#include "sim/SimTransport.h"

namespace {

TEST(TransportSelection, AValueThatNamesNoKindCountsAsUnset) {
    struct Case {
        const char* value;
        bool simulated;
        std::size_t units;
        std::vector<std::string> unknown;
    };
    // Null, empty and separator-only values give no simulation. A value that names any kind, even
    // one naming only unknown ones like "usb", gives a simulation with zero or more units.
    const Case cases[] = {
        {nullptr, false, 0, {}},
        {"", false, 0, {}},
        {" ,, \t,", false, 0, {}},
        {"direct", true, 1, {}},
        {" direct ,\tbridged ", true, 2, {}},
        {"dirct,bridged", true, 1, {"dirct"}},
        {"usb", true, 0, {"usb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const LinkChoice choice = ChooseTransport(c.value);
        // Whatever the value, a transport and a hotplug source are always returned.
        ASSERT_NE(choice.transport, nullptr);
        ASSERT_NE(choice.hotplug, nullptr);
        EXPECT_EQ(choice.simulated != nullptr, c.simulated);
        if (choice.simulated != nullptr) {
            EXPECT_EQ(choice.simulated->Paths().size(), c.units);
        }
        EXPECT_EQ(choice.unknownKinds, c.unknown);
    }
}

TEST(TransportSelection, UnknownKindsGetOneShortLineWithTheValidKinds) {
    EXPECT_EQ(UnknownKindsMessage({}), "");
    EXPECT_EQ(UnknownKindsMessage({"dirct", "usb"}),
              "VANTORIX_SIMULATE: unknown unit kind \"dirct,usb\"; valid kinds: direct, bridged");

    // A 5000-character kind must still fit in 128 characters. It is cut to end in "..." just
    // before the closing quote.
    const std::string longValue(5000, 'x');
    const std::string cut = UnknownKindsMessage({longValue, "y"});
    EXPECT_LE(cut.size(), 128u) << "one short line";
    EXPECT_NE(cut.find("xxx...\"; valid kinds: direct, bridged"), std::string::npos) << cut;

    // The expected text shows each control character, here the escape and the newline, replaced by
    // '?'.
    const std::string shown = UnknownKindsMessage({std::string("a\x1b[2Jb\n", 7)});
    EXPECT_NE(shown.find("\"a?[2Jb?\""), std::string::npos) << "control characters never reach "
                                                               "the terminal: "
                                                            << shown;
}

}  // namespace
