/*
 * Exercises how UnitSelection reacts when simulated units are plugged into and unplugged from one
 * shared bus. The fixture builds a direct and a bridged model over that bus and its pacer. The
 * selection writes which model is current into one shared atomic and whether it is connected into
 * another, and each test reads both back. SetUp runs StartupProbe with nothing plugged. Each test
 * then plugs units, calls OnArrival and sometimes a removal handler, and checks the two atomics.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/UnitSelection.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimDirectUnit.h"
#include "support/ScriptedUnit.h"
#include "support/SimBench.h"
#include "units/DeviceHID.h"

namespace {

struct DeviceChangeTest : ::testing::Test {
    // No unit at start: the bridged model is current and not connected.
    void SetUp() override {
        // The mapping is the identity, so the path that Plug returns is the name OnUnitNodeRemoved
        // must receive for the removal to count as the shown unit's node.
        selection.SetNodeOf([](const std::string& path) { return QString::fromStdString(path); });
        selection.StartupProbe();
        ASSERT_EQ(current.load(), &bridgedUnit);
        ASSERT_EQ(connected.load(), 0);
    }
    std::string PlugBridged() { return sim.bus.Plug(SimBridgedUnit().bridge); }
    std::string PlugDirect() { return sim.bus.Plug(std::make_shared<SimDirectUnit>()); }

    // Declared first because members are built in declaration order, and both units take its bus
    // and pacer.
    SimBench sim;
    Device directUnit{sim.bus, sim.pacer};
    DeviceHID bridgedUnit{sim.bus, sim.pacer};
    std::atomic<int> connected{0};
    std::atomic<Device*> current{nullptr};
    // Declared last so the units and atomics it refers to are already constructed when it is
    // built.
    UnitSelection selection{directUnit, bridgedUnit, connected, current};
};

TEST_F(DeviceChangeTest, ArrivalWhileConnectedIsIgnored) {
    PlugBridged();
    ASSERT_TRUE(selection.OnArrival());
    ASSERT_EQ(connected.load(), 1);
    PlugDirect();
    // The first arrival left connected at 1, so this arrival is refused and the bridged model
    // stays current.
    EXPECT_FALSE(selection.OnArrival()) << "a second unit is not noticed while one is connected";
    EXPECT_EQ(current.load(), &bridgedUnit);
}

TEST_F(DeviceChangeTest, DirectUnitWinsAndIsOpenedOnItsOwnChannel) {
    PlugBridged();
    PlugDirect();
    EXPECT_TRUE(selection.OnArrival());
    EXPECT_EQ(current.load(), &directUnit);
    EXPECT_EQ(connected.load(), 1);
    // Probed on the bridged model's channel, which let go so the direct model could claim it.
    const std::uint8_t request[6] = {0xAA, 0x7E, 0x80, 0, 0, 0};
    // The write succeeds only if the direct model now holds an open channel to the unit.
    EXPECT_TRUE(directUnit.hid.Write(request, 6));
}

TEST_F(DeviceChangeTest, BridgedArrivalResendsTheFanChoice) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // This is cleared on every pass because an arrival while connected is ignored, so a second
        // iteration would otherwise do nothing.
        connected = 0;
        bridgedUnit.ChooseFanMode(static_cast<FanMode>(mode));
        // Cleared so the check below passes only if this arrival itself resent the chosen mode.
        bridgedUnit.fanRequest = 0;
        const std::string path = PlugBridged();
        EXPECT_TRUE(selection.OnArrival());
        EXPECT_EQ(current.load(), &bridgedUnit);
        EXPECT_EQ(connected.load(), 1);
        EXPECT_EQ(bridgedUnit.fanRequest.load(), mode);
        // Unplugged so the next iteration's arrival sees a freshly plugged bridged unit.
        sim.bus.Unplug(path);
    }
}

TEST_F(DeviceChangeTest, ArrivalOfSomethingElseRedrawsUnchanged) {
    sim.bus.Plug(std::make_shared<ScriptedUnit>(0x0781, 0x5567));  // a memory stick
    EXPECT_TRUE(selection.OnArrival()) << "any arrival runs a full probe";
    EXPECT_EQ(current.load(), &bridgedUnit);
    EXPECT_EQ(connected.load(), 0);
}

TEST_F(DeviceChangeTest, RemovalsThatCountAsLossOfTheUnit) {
    struct Case {
        const char* name;
        bool serial;     // a serial port went away (whichever)
        bool shownNode;  // the shown unit's USB device went away
        int connectedAfter;
    };
    const Case cases[] = {
        {"serial port of some adapter", true, false, 0},
        {"the shown unit's node", false, true, 0},
        {"another device's node", false, false, 1},
    };
    // One direct unit serves every case; each case reconnects it by clearing connected and probing
    // again.
    const std::string path = PlugDirect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connected = 0;
        ASSERT_TRUE(selection.OnArrival());
        ASSERT_EQ(connected.load(), 1);
        if (c.serial) {
            // The port name belongs to no simulated unit, yet per the table any serial removal
            // counts as a loss.
            selection.OnSerialPortRemoved(QStringLiteral("ttyUSB3"));
        } else {
            selection.OnUnitNodeRemoved(c.shownNode ? QString::fromStdString(path)
                                                    : QStringLiteral("sim:999"));
        }
        EXPECT_EQ(connected.load(), c.connectedAfter);
    }
}

TEST_F(DeviceChangeTest, UnitThatCannotBeOpenedLeavesItChosenButNotConnected) {
    const std::string path = PlugDirect();
    // Opening this path now fails with access denied, while probing still finds the unit.
    sim.bus.SetOpenFailure(path, HidStatus::kAccessDenied);
    EXPECT_TRUE(selection.OnArrival());
    EXPECT_EQ(connected.load(), 0);
    EXPECT_TRUE(selection.AccessDenied());
}

}  // namespace
