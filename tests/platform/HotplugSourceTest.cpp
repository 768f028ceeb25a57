/*
 * Tests the hotplug sources that turn unit arrivals and removals into Qt signals:
 * SimHotplugSource, which follows a SimTransport, and UdevHotplugSource. A Recorder connects to
 * the Arrival, SerialPortRemoved and UnitNodeRemoved signals with the source as context, and notes
 * each event and whether it ran on the application thread. The simulated tests check that events
 * from Plug, Unplug or a re-enumeration on another thread are queued and delivered only when
 * events are processed. They also check that destroying the source leaves nothing more delivered.
 * The udev tests exercise the static Interpret mapping and UnitNodeOf, which turns a HID path into
 * its USB device node.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/UdevHotplugSource.h"
#include "sim/SimHotplugSource.h"
#include "sim/SimTransport.h"

namespace {

// Product ids for a unit that shows a serial port and for one that shows none.
constexpr std::uint16_t kVendor = 0x04D8;
constexpr std::uint16_t kBridgedProduct = 0x00DD;
constexpr std::uint16_t kDirectProduct = 0x003F;

// A unit that shows a serial port (or none) and re-enumerates on any report, as the bridge chip
// does when told to reset.
class ResettingUnit final : public SimUnit {
  public:
    // The serial port name is kept as a bare pointer, so it must outlive the unit; the tests pass
    // string literals.
    ResettingUnit(std::uint16_t productId, const char* serialPort)
        : productId_(productId), serialPort_(serialPort) {}
    std::uint16_t VendorId() const override { return kVendor; }
    std::uint16_t ProductId() const override { return productId_; }
    const char* SerialPortName() const override { return serialPort_; }
    void HandleOutputReport(std::span<const std::uint8_t, kReportPayloadSize>,
                            SimPort& port) override {
        // Every output report, whatever its bytes, makes the port re-enumerate.
        port.Reenumerate();
    }

  private:
    std::uint16_t productId_;
    const char* serialPort_;
};

// Writes down every event as "arrival", "serial:<port>" or "node:<node>", and whether each came
// on the UI thread.
struct Recorder {
    std::vector<std::string> events;
    bool allOnUiThread = true;

    void Attach(HotplugSource& source) {
        // With the source as context, each lambda runs on the source's thread and the connection
        // ends when the source is destroyed.
        QObject::connect(&source, &HotplugSource::Arrival, &source, [this] { Note("arrival"); });
        QObject::connect(&source, &HotplugSource::SerialPortRemoved, &source,
                         [this](const QString& port) { Note("serial:" + port.toStdString()); });
        QObject::connect(&source, &HotplugSource::UnitNodeRemoved, &source,
                         [this](const QString& node) { Note("node:" + node.toStdString()); });
    }
    void Note(std::string event) {
        // Once a single event arrives off the application thread, the flag stays false.
        allOnUiThread = allOnUiThread && QThread::currentThread() == qApp->thread();
        events.push_back(std::move(event));
    }
};

using Events = std::vector<std::string>;

// Plug and Unplug raise events that wait in the event queue until one processEvents call delivers
// them in order.
TEST(SimHotplugSource, PlugAndPullArriveQueuedOnTheUiThread) {
    SimTransport bus;
    SimHotplugSource source(bus);
    Recorder recorder;
    recorder.Attach(source);

    const std::string bridged =
        bus.Plug(std::make_shared<ResettingUnit>(kBridgedProduct, "ttyACM0"));
    const std::string direct = bus.Plug(std::make_shared<ResettingUnit>(kDirectProduct, ""));
    EXPECT_TRUE(recorder.events.empty()) << "delivered before the event loop ran";
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events, (Events{"arrival", "arrival"}));

    recorder.events.clear();
    ASSERT_TRUE(bus.Unplug(bridged));
    ASSERT_TRUE(bus.Unplug(direct));
    QCoreApplication::processEvents();
    // A unit without a serial port is still noticed through its node.
    EXPECT_EQ(recorder.events, (Events{"serial:ttyACM0", "node:" + bridged, "node:" + direct}));
    // For a simulated unit, UnitNodeOf gives back the path unchanged.
    EXPECT_EQ(source.UnitNodeOf(bridged).toStdString(), bridged);
    EXPECT_TRUE(recorder.allOnUiThread);
}

// A write on another thread makes the unit re-enumerate. This reaches the UI thread only when
// events are processed, as serial port removal, then node removal, then arrival.
TEST(SimHotplugSource, ResetOnAnotherThreadReachesTheUiThreadAsRemovalThenArrival) {
    SimTransport bus;
    SimHotplugSource source(bus);
    Recorder recorder;
    recorder.Attach(source);
    const std::string path = bus.Plug(std::make_shared<ResettingUnit>(kBridgedProduct, "ttyACM0"));
    const QString savedNode = source.UnitNodeOf(path);
    QCoreApplication::processEvents();
    recorder.events.clear();

    std::thread poller([&] {
        // The handle is opened and written on the poller thread, so every event is raised off the
        // UI thread.
        std::unique_ptr<HidDevice> handle = bus.Open(path).value();
        ASSERT_TRUE(handle);
        std::array<std::uint8_t, kReportSize> reset{};
        EXPECT_TRUE(handle->Write(reset));  // the unit re-enumerates while handling it
    });
    poller.join();
    // The thread has been joined, so an empty list shows that the events waited in the queue
    // instead of being delivered during the write.
    EXPECT_TRUE(recorder.events.empty());
    QCoreApplication::processEvents();

    ASSERT_EQ(recorder.events, (Events{"serial:ttyACM0", "node:" + path, "arrival"}));
    // The removed node equals the node looked up before the reset.
    EXPECT_EQ(recorder.events[1], "node:" + savedNode.toStdString());
    EXPECT_TRUE(recorder.allOnUiThread);
    // After re-enumeration the bus still holds one path, and it is the same path as before.
    ASSERT_EQ(bus.Paths().size(), 1u);
    EXPECT_EQ(bus.Paths().front(), path) << "the unit comes back where it was plugged in";
}

// A second thread keeps plugging and unplugging while the source is destroyed; none of the events
// queued for it may reach the recorder.
TEST(SimHotplugSource, DestroyedWhileAnotherThreadRaisesEventsDeliversNothingMore) {
    SimTransport bus;
    auto source = std::make_unique<SimHotplugSource>(bus);
    Recorder recorder;
    recorder.Attach(*source);
    std::atomic<int> raised{0};
    std::atomic<bool> stop{false};
    std::thread plugger([&] {
        while (!stop.load()) {
            const std::string path = bus.Plug(std::make_shared<ResettingUnit>(kDirectProduct, ""));
            bus.Unplug(path);
            raised.fetch_add(2);
        }
    });
    // Waits for at least ten raised events, so some are queued when the source goes.
    while (raised.load() < 10) {
        std::this_thread::yield();
    }
    source.reset();  // events still being raised and queued
    const int raisedAfter = raised.load();
    // Waits for ten more, so raising carries on past the destruction.
    while (raised.load() < raisedAfter + 10) {
        std::this_thread::yield();
    }
    stop.store(true);
    plugger.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.empty());
}

// Building a UdevHotplugSource raises no events by itself.
TEST(UdevHotplugSource, ConstructsQuietlyWithOrWithoutAUdevDaemon) {
    UdevHotplugSource source;
    Recorder recorder;
    recorder.Attach(source);
    QCoreApplication::processEvents();
    // Whether it listens depends on the machine; either way nothing is made up.
    EXPECT_TRUE(recorder.events.empty());
}

// Only whole USB devices being added or removed, and removal of ttyACM or ttyUSB ports, map to
// events. Interface and hidraw changes, bind, unbind and change actions, other tty names, tty
// additions, other subsystems and an empty device name all map to kNone.
TEST(UdevHotplugSource, InterpretsOnlyUsbDevicesAndUsbSerialPorts) {
    using Kind = UdevHotplugSource::Event::Kind;
    struct Case {
        const char* action;
        const char* subsystem;
        const char* devtype;
        const char* sysname;
        Kind kind;
    };
    const Case cases[] = {
        {"add", "usb", "usb_device", "1-1.4", Kind::kArrival},
        {"remove", "usb", "usb_device", "1-1.4", Kind::kUnitNodeRemoved},
        {"remove", "tty", "", "ttyACM0", Kind::kSerialPortRemoved},
        {"remove", "tty", "", "ttyUSB12", Kind::kSerialPortRemoved},
        // Claiming or releasing a HID interface rebinds its kernel driver: none of this counts.
        {"add", "usb", "usb_interface", "1-1.4:1.2", Kind::kNone},
        {"remove", "usb", "usb_interface", "1-1.4:1.2", Kind::kNone},
        {"add", "hidraw", "", "hidraw3", Kind::kNone},
        {"remove", "hidraw", "", "hidraw3", Kind::kNone},
        {"unbind", "usb", "usb_device", "1-1.4", Kind::kNone},
        {"bind", "usb", "usb_device", "1-1.4", Kind::kNone},
        {"change", "usb", "usb_device", "1-1.4", Kind::kNone},
        {"remove", "tty", "", "ttyS0", Kind::kNone},
        {"remove", "tty", "", "tty1", Kind::kNone},
        {"add", "tty", "", "ttyACM0", Kind::kNone},  // its USB device's arrival came first
        {"remove", "block", "disk", "sdb", Kind::kNone},
        {"remove", "usb", "usb_device", "", Kind::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.subsystem + " " + c.sysname);
        const auto event =
            UdevHotplugSource::Interpret(c.action, c.subsystem, c.devtype, c.sysname);
        EXPECT_EQ(event.kind, c.kind);
        // Arrival carries no name to check; each removal must carry the system name.
        if (c.kind != Kind::kNone && c.kind != Kind::kArrival) {
            EXPECT_EQ(event.name.toStdString(), c.sysname);
        }
    }
}

TEST(UdevHotplugSource, RemovalOfTheUsbDeviceMatchesTheNodeOfItsHidPath) {
    UdevHotplugSource source;
    struct Case {
        const char* hidPath;
        const char* node;  // empty: cannot be matched
    };
    const Case cases[] = {
        {"1-1.4:1.2", "1-1.4"},
        {"3-2:1.0", "3-2"},
        {"2-1.3.1.2:1.0", "2-1.3.1.2"},
        {"sim:1", ""},
        {"", ""},
        {"1-1.4", ""},
        {"/dev/hidraw0", ""},
        {"00ff:00ff:00", ""},  // old bus:address form; no device has address 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidPath);
        EXPECT_EQ(source.UnitNodeOf(c.hidPath).toStdString(), c.node);
    }
    const auto removal = UdevHotplugSource::Interpret("remove", "usb", "usb_device", "1-1.4");
    EXPECT_EQ(removal.name, source.UnitNodeOf("1-1.4:1.2"));
    // Sharing a prefix is not enough: node "1-1.40" does not match the removal of "1-1.4".
    EXPECT_NE(removal.name, source.UnitNodeOf("1-1.40:1.2"));
}

}  // namespace
