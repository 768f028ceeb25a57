#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <vector>

#include "link/CCUsbHid.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimScenario.h"
#include "support/ScriptedUnit.h"
#include "support/SimBench.h"

namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kVendor = 0x04D8;
constexpr std::uint16_t kProduct = 0x00DD;
constexpr std::uint8_t kAddress = 0xB0;  // 7-bit 0x58 shifted left

// A report as 64 bytes: the given leading bytes, zeros after them.
SimReport ReportOf(const Bytes& leading) {
    SimReport report{};
    std::copy(leading.begin(), leading.end(), report.begin());
    return report;
}

// Command reports, byte by byte.
const SimReport kSetSpeed = ReportOf({0x10, 0x00, 0x00, 0x20, 0x75});  // set speed, divider 117
const SimReport kStatusQuery = ReportOf({0x10});                       // no cancel, no speed
const SimReport kCancel = ReportOf({0x10, 0x00, 0x10});                // cancel the transfer
const SimReport kGetData = ReportOf({0x40, 0x00, 0x00, 0x00, 0x75});
const SimReport kResetChip = ReportOf({0x70, 0xAB, 0xCD, 0xEF});

std::vector<milliseconds> Paced(std::initializer_list<int> pauses) {
    std::vector<milliseconds> out;
    for (const int pause : pauses) {
        out.push_back(milliseconds(pause));
    }
    return out;
}

class BridgeCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = bench_.bus.Plug(unit_.bridge);
        ASSERT_TRUE(hid_.Open(kVendor, kProduct));
        bench_.pacer.ClearPauses();
    }

    // Sends one raw command report and returns the chip's answer.
    CCUsbHid::Reply Ask(const SimReport& report) {
        EXPECT_TRUE(hid_.Write(report.data(), kReportPayloadSize));
        bench_.bus.Settle();
        return hid_.LatestReply();
    }

    SimBench bench_;
    SimBridgedUnit unit_;
    CCUsbHid hid_{bench_.bus, bench_.pacer};
    std::string path_;
};

TEST_F(BridgeCommands, WriteSendsSetSpeedTheDataAndAskedForTheOutcome) {
    struct Case {
        const char* what;
        int length;
        Bytes data;
        SimReport dataReport;
        Bytes onTheBus;
    };
    const Case cases[] = {
        // 90: WRITE DATA; 01 00: one byte; B0: address; 9A: MFR_MODEL.
        {"command byte alone", 1, {}, ReportOf({0x90, 0x01, 0x00, kAddress, 0x9A}), {0x9A}},
        // 3B: FAN_COMMAND_1; 37 00: duty 55 %, low byte first.
        {"fan duty",
         3,
         {0x37, 0x00},
         ReportOf({0x90, 0x03, 0x00, kAddress, 0x3B, 0x37, 0x00}),
         {0x3B, 0x37, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit_.bridge->ClearLog();
        bench_.pacer.ClearPauses();
        const std::uint8_t command = c.onTheBus[0];
        EXPECT_TRUE(hid_.I2CWrite(command, kAddress, c.length, c.data.data()));
        EXPECT_EQ(unit_.bridge->Reports(),
                  (std::vector<SimReport>{kSetSpeed, c.dataReport, kStatusQuery}));
        EXPECT_EQ(bench_.pacer.Pauses(), Paced({6, 6, 5}));
        const auto transfers = unit_.bridge->Transfers();
        ASSERT_EQ(transfers.size(), 1u);
        EXPECT_EQ(transfers[0].address7, 0x58);
        EXPECT_EQ(transfers[0].bytes, c.onTheBus);
    }
}

TEST_F(BridgeCommands, WriteTakenOnlyLeavesTheOutcomeToWhatFollows) {
    const std::uint8_t request[] = {0x04, 0x88, 0x89, 0x8B, 0x8C};
    EXPECT_TRUE(hid_.I2CWrite(0xFE, kAddress, 6, request, CCUsbHid::WriteCheck::kTakenOnly));
    EXPECT_EQ(unit_.bridge->Reports(),
              (std::vector<SimReport>{kSetSpeed, ReportOf({0x90, 0x06, 0x00, kAddress, 0xFE, 0x04,
                                                           0x88, 0x89, 0x8B, 0x8C})}));
    EXPECT_EQ(bench_.pacer.Pauses(), Paced({6, 6}));
}

TEST_F(BridgeCommands, BlockWriteCarriesTheCountBeforeTheData) {
    Bytes data(16);
    for (int i = 0; i < 16; ++i) {
        data[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    // Only the reports that go out are looked at here.
    static_cast<void>(hid_.I2CBlockWrite(0xD7, kAddress, 16, data.data()));

    // 12 00: 18 bytes on the bus (command, count, 16 data); D7: command; 10: count.
    Bytes leading{0x90, 0x12, 0x00, kAddress, 0xD7, 0x10};
    leading.insert(leading.end(), data.begin(), data.end());
    // (The supply does not take D7 without its boot area: the write then ends in a cancel.)
    const auto reports = unit_.bridge->Reports();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[0], kSetSpeed);
    EXPECT_EQ(reports[1], ReportOf(leading));  // bytes 22.. stay zero
    EXPECT_EQ(reports[2], kStatusQuery);
}

TEST_F(BridgeCommands, ReadCopiesAtMostThirtyTwoBytes) {
    struct Case {
        int length;
        std::size_t copied;
    };
    for (const Case c : {Case{33, 32}, Case{32, 32}, Case{2, 2}}) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(hid_.I2CWrite(0x9E, kAddress, 1, nullptr));  // points the supply at its serial
        unit_.bridge->ClearLog();
        bench_.pacer.ClearPauses();
        std::array<std::uint8_t, 40> destination;
        destination.fill(0xEE);

        EXPECT_TRUE(hid_.I2CRead(kAddress, c.length, destination.data()));

        EXPECT_EQ(unit_.bridge->Reports(),
                  (std::vector<SimReport>{
                      kStatusQuery,
                      ReportOf({0x91, static_cast<std::uint8_t>(c.length), 0x00, kAddress, 0x75}),
                      kGetData}));
        EXPECT_EQ(bench_.pacer.Pauses(), Paced({5, 5, 5}));
        // 10: 16 characters of "ZR5PA-2405-00137".
        const Bytes block{0x10, 'Z', 'R', '5', 'P', 'A', '-', '2', '4',
                          '0',  '5', '-', '0', '0', '1', '3', '7'};
        const std::size_t compared = std::min(c.copied, block.size());
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + compared, destination.begin()));
        if (c.copied == 32) {
            EXPECT_EQ(destination[31], 0xFF);  // past the reply and its PEC the bus idles high
        }
        EXPECT_TRUE(std::all_of(destination.begin() + c.copied, destination.end(),
                                [](std::uint8_t b) { return b == 0xEE; }));
    }
}

// The chip as the channel sees it, answering from fixed replies: the bridge commands must find the
// data in a GET I2C DATA reply at its place.
TEST(BridgeReplies, GetI2cDataReplyDeliversItsDataBytes) {
    SimBench bench;
    auto chip = std::make_shared<ScriptedUnit>(kVendor, kProduct);
    chip->SetAnswer([](const SimReport& request) -> std::optional<SimReport> {
        switch (request[0]) {
            case 0x10:  // STATUS/SET PARAMETERS: done; speed set; engine state 00 (idle)
                return ReportOf({0x10, 0x00, 0x00, 0x20, 0x75, 0, 0, 0, 0x00});
            case 0x90:  // I2C WRITE DATA: taken
            case 0x91:  // I2C READ DATA: taken
                return ReportOf({request[0], 0x00, 0x00});
            case 0x40:
                // GET I2C DATA: 00 success; 55 engine state (read complete); 20: 32 bytes follow:
                // DC 05 (LINEAR11 1500), 4B (PEC), then what the bus gave past the reply.
                return ReportOf({0x40, 0x00, 0x55, 0x20, 0xDC, 0x05, 0x4B, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xA5});
            default:
                return std::nullopt;
        }
    });
    bench.bus.Plug(chip);
    CCUsbHid hid(bench.bus, bench.pacer);
    ASSERT_TRUE(hid.Open(kVendor, kProduct));
    std::array<std::uint8_t, 32> destination{};

    ASSERT_TRUE(hid.I2CWriteRead(0x90, kAddress, 1, nullptr, 32, destination.data()));

    EXPECT_EQ(destination[0], 0xDC);
    EXPECT_EQ(destination[1], 0x05);
    EXPECT_EQ(destination[2], 0x4B);
    EXPECT_EQ(destination[31], 0xA5);
    const auto sent = chip->Received();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], kSetSpeed);
    EXPECT_EQ(sent[1], ReportOf({0x90, 0x01, 0x00, kAddress, 0x90}));  // READ_FAN_SPEED_1
    EXPECT_EQ(sent[2], kStatusQuery);
    EXPECT_EQ(sent[3], ReportOf({0x91, 0x20, 0x00, kAddress, 0x75}));  // 32 bytes
    EXPECT_EQ(sent[4], kGetData);
}

TEST_F(BridgeCommands, SimulatedChipReportsTransfersAsItsCommandSetSays) {
    struct Case {
        const char* what;
        void (*arrange)(SimBridgedUnit&);
        std::uint8_t engineAfterWrite;  // STATUS/SET PARAMETERS byte 8 after a write
    };
    const Case cases[] = {
        {"acknowledged", [](SimBridgedUnit&) {}, 0x00},
        {"target NACK", [](SimBridgedUnit& u) { u.supply->SetOnBus(false); }, 0x25},
        {"clock held low: time-out", [](SimBridgedUnit& u) { u.bridge->HoldClockLow(true); }, 0x23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBench bench;
        SimBridgedUnit unit;
        bench.bus.Plug(unit.bridge);
        CCUsbHid hid(bench.bus, bench.pacer);
        ASSERT_TRUE(hid.Open(kVendor, kProduct));
        c.arrange(unit);
        const auto ask = [&](const SimReport& report) {
            EXPECT_TRUE(hid.Write(report.data(), kReportPayloadSize));
            bench.bus.Settle();
            return hid.LatestReply();
        };
        const bool failed = c.engineAfterWrite != 0x00;

        // Write and read commands say only that they were taken: 00, engine idle when issued.
        auto reply = ask(ReportOf({0x90, 0x01, 0x00, kAddress, 0x90}));
        EXPECT_EQ(reply[0], 0x90);
        EXPECT_EQ(reply[1], 0x00);
        EXPECT_EQ(reply[2], 0x00);

        // How it ended shows in the status: 10 00, cancel 00, speed 00, ..., engine state.
        reply = ask(kStatusQuery);
        EXPECT_EQ(reply[0], 0x10);
        EXPECT_EQ(reply[1], 0x00);
        EXPECT_EQ(reply[8], c.engineAfterWrite);
        EXPECT_EQ(reply[9], 0x01);                   // requested length
        EXPECT_EQ(reply[11], failed ? 0x00 : 0x01);  // bytes transferred
        EXPECT_EQ(reply[16], kAddress);

        // A failed engine takes neither a new speed (21) nor a transfer (01 busy) ...
        reply = ask(kSetSpeed);
        EXPECT_EQ(reply[3], failed ? 0x21 : 0x20);
        EXPECT_EQ(reply[4], 0x75);
        reply = ask(ReportOf({0x91, 0x20, 0x00, kAddress, 0x75}));
        EXPECT_EQ(reply[0], 0x91);
        EXPECT_EQ(reply[1], failed ? 0x01 : 0x00);
        // ... and has no data: 41, its state, 7F.
        reply = ask(kGetData);
        EXPECT_EQ(reply[0], 0x40);
        EXPECT_EQ(reply[1], failed ? 0x41 : 0x00);
        EXPECT_EQ(reply[2], failed ? c.engineAfterWrite : 0x55);
        EXPECT_EQ(reply[3], failed ? 0x7F : 0x20);

        // Cancel frees it (10); on an idle engine it has no effect (11).
        reply = ask(kCancel);
        EXPECT_EQ(reply[2], failed ? 0x10 : 0x11);
        reply = ask(kSetSpeed);
        EXPECT_EQ(reply[3], 0x20);
        EXPECT_EQ(reply[14], 0x75) << "the divider now in use";
        unit.bridge->HoldClockLow(false);
    }
}

TEST_F(BridgeCommands, StalledTransferRefusesASpeedChangeUntilCancelled) {
    unit_.bridge->StallEngine();
    auto reply = Ask(kSetSpeed);
    EXPECT_EQ(reply[3], 0x21);
    EXPECT_EQ(reply[14], 0x1A) << "the power-on divider stays";
    reply = Ask(ReportOf({0x90, 0x01, 0x00, kAddress, 0x3B}));
    EXPECT_EQ(reply[1], 0x01) << "engine busy: not taken";
    // A cancel in the same report as a speed change: the cancel takes time, the speed is refused.
    reply = Ask(ReportOf({0x10, 0x00, 0x10, 0x20, 0x75}));
    EXPECT_EQ(reply[2], 0x10);
    EXPECT_EQ(reply[3], 0x21);
    EXPECT_EQ(Ask(kSetSpeed)[3], 0x20);
}

TEST_F(BridgeCommands, AFailedTransactionSaysWhy) {
    std::array<std::uint8_t, 32> destination{};
    const std::uint8_t word[] = {0x00, 0x00};
    using Arrange = void (*)(SimBench&, SimBridgedUnit&, const std::string& path, bool on);
    struct Case {
        const char* what;
        Arrange arrange;
        LinkStatus status;
    };
    const Case cases[] = {
        {"target NACK",
         [](SimBench&, SimBridgedUnit& u, const std::string&, bool on) { u.supply->SetOnBus(!on); },
         LinkStatus::kFailed},
        {"reports refused",
         [](SimBench& b, SimBridgedUnit&, const std::string& path, bool on) {
             b.bus.SetWriteFailure(path, on);
         },
         LinkStatus::kFailed},
        {"unit gone",
         [](SimBench& b, SimBridgedUnit&, const std::string& path, bool on) {
             if (on) {
                 b.bus.Unplug(path);
             }
         },
         LinkStatus::kNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(hid_.I2CWrite(0x3B, kAddress, 3, word)) << "fine before";
        c.arrange(bench_, unit_, path_, true);
        EXPECT_EQ(hid_.I2CWrite(0x3B, kAddress, 3, word).status(), c.status);
        EXPECT_EQ(hid_.I2CBlockWrite(0xD7, kAddress, 2, word).status(), c.status);
        EXPECT_EQ(hid_.I2CRead(kAddress, 32, destination.data()).status(), c.status);
        EXPECT_EQ(hid_.I2CWriteRead(0x90, kAddress, 1, nullptr, 32, destination.data()).status(),
                  c.status);
        c.arrange(bench_, unit_, path_, false);
    }
}

TEST_F(BridgeCommands, FailedTransferFailsTheOperationAndIsCancelledForTheNext) {
    struct Case {
        const char* what;
        void (*arrange)(SimBridgedUnit&);
        void (*undo)(SimBridgedUnit&);
    };
    const Case cases[] = {
        {"target NACK", [](SimBridgedUnit& u) { u.supply->SetOnBus(false); },
         [](SimBridgedUnit& u) { u.supply->SetOnBus(true); }},
        {"time-out", [](SimBridgedUnit& u) { u.bridge->HoldClockLow(true); },
         [](SimBridgedUnit& u) { u.bridge->HoldClockLow(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<std::uint8_t, 32> destination;
        destination.fill(0xEE);
        c.arrange(unit_);
        unit_.bridge->ClearLog();

        EXPECT_FALSE(hid_.I2CWrite(0x3B, kAddress, 3, Bytes{0x00, 0x00}.data()));
        EXPECT_EQ(unit_.bridge->Reports().back(), kCancel);
        EXPECT_FALSE(hid_.I2CRead(kAddress, 32, destination.data()));
        EXPECT_EQ(unit_.bridge->Reports().back(), kCancel);
        EXPECT_EQ(destination[0], 0xEE);  // nothing copied
        EXPECT_FALSE(hid_.I2CWriteRead(0x90, kAddress, 1, nullptr, 32, destination.data()));
        EXPECT_EQ(destination[0], 0xEE);

        // The engine is free again: the next transaction runs at once.
        c.undo(unit_);
        unit_.bridge->ClearLog();
        EXPECT_TRUE(hid_.I2CWriteRead(0x90, kAddress, 1, nullptr, 32, destination.data()));
        EXPECT_EQ(unit_.bridge->Reports().size(), 5u);
    }
}

TEST_F(BridgeCommands, NackedWriteHalfEndsTheReadAtItsStatusQuery) {
    unit_.supply->RefuseCommand(0x90, true);
    std::array<std::uint8_t, 32> destination;
    destination.fill(0xEE);

    EXPECT_FALSE(hid_.I2CWriteRead(0x90, kAddress, 1, nullptr, 32, destination.data()));

    EXPECT_EQ(unit_.bridge->Reports(),
              (std::vector<SimReport>{kSetSpeed, ReportOf({0x90, 0x01, 0x00, kAddress, 0x90}),
                                      kStatusQuery, kCancel}));
    EXPECT_TRUE(std::all_of(destination.begin(), destination.end(),
                            [](std::uint8_t b) { return b == 0xEE; }));
}

TEST_F(BridgeCommands, WriteFindingTheEngineHeldCancelsAndAsksForTheSpeedAgain) {
    unit_.bridge->StallEngine();  // e.g. left by a request write whose outcome nobody asked for
    EXPECT_TRUE(hid_.I2CWrite(0x3B, kAddress, 3, Bytes{0x37, 0x00}.data()));
    EXPECT_EQ(unit_.bridge->Reports(),
              (std::vector<SimReport>{kSetSpeed, kCancel, kSetSpeed,
                                      ReportOf({0x90, 0x03, 0x00, kAddress, 0x3B, 0x37, 0x00}),
                                      kStatusQuery}));
    EXPECT_EQ(bench_.pacer.Pauses(), Paced({6, 5, 6, 6, 5}));
    EXPECT_EQ(unit_.supply->FanCommand(), 55);
}

TEST_F(BridgeCommands, GetDataWithNothingReadAnswersWithAFailureStatus) {
    const CCUsbHid::Reply reply = Ask(kGetData);
    EXPECT_TRUE(hid_.ReplyFailed());
    EXPECT_EQ(reply[0], 0x40);  // the command code is echoed
    EXPECT_EQ(reply[1], 0x41);
    EXPECT_EQ(reply[3], 0x7F);
}

TEST_F(BridgeCommands, ReportTheChannelCannotSendFailsTheOperation) {
    std::array<std::uint8_t, 32> destination{};
    ASSERT_TRUE(hid_.I2CWriteRead(0x90, kAddress, 1, nullptr, 32, destination.data()));
    ASSERT_FALSE(hid_.ReplyFailed());  // the last reply the channel saw was a success
    bench_.bus.SetWriteFailure(path_, true);
    destination.fill(0xEE);

    EXPECT_FALSE(hid_.I2CRead(kAddress, 32, destination.data()));
    EXPECT_FALSE(hid_.I2CWrite(0x3B, kAddress, 1, nullptr));
    EXPECT_EQ(destination[0], 0xEE);
}

TEST_F(BridgeCommands, ResetMakesTheBridgeLeaveAndRejoinTheBus) {
    struct Case {
        const char* what;
        bool newPath;
    };
    for (const Case c : {Case{"same path (bus and port)", false}, Case{"new path", true}}) {
        SCOPED_TRACE(c.what);
        SimBench bench;
        SimBridgedUnit unit;
        const std::string path = bench.bus.Plug(unit.bridge);
        bench.bus.SetNewPathAfterRestart(c.newPath);
        CCUsbHid hid(bench.bus, bench.pacer);
        ASSERT_TRUE(hid.Open(kVendor, kProduct));
        std::mutex mutex;
        std::vector<SimBusEvent> events;
        bench.bus.SetListener([&](const SimBusEvent& event) {
            std::lock_guard lock(mutex);
            events.push_back(event);
        });
        unit.bridge->StallEngine();
        bench.pacer.ClearPauses();

        EXPECT_TRUE(hid.ResetBridge());

        EXPECT_EQ(unit.bridge->Reports().back(), kResetChip);
        EXPECT_TRUE(bench.pacer.Pauses().empty()) << "nothing waits for the chip to come back";
        EXPECT_EQ(unit.bridge->Resets(), 1);
        EXPECT_FALSE(unit.bridge->EngineStalled());
        {
            std::lock_guard lock(mutex);
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].kind, SimBusEvent::Kind::kRemoval);
            EXPECT_EQ(events[0].serialPort, "ttyACM0");
            EXPECT_EQ(events[1].kind, SimBusEvent::Kind::kArrival);
            EXPECT_EQ(events[1].path == path, !c.newPath);
        }
        // The old handle is gone; a new open reaches the restarted chip, letting go of the old
        // handle first when the path is the same.
        EXPECT_FALSE(hid.I2CWrite(0x3B, kAddress, 1, nullptr));
        ASSERT_TRUE(hid.Open(kVendor, kProduct));
        EXPECT_EQ(hid.DevicePath() == path, !c.newPath);
        EXPECT_TRUE(hid.I2CWrite(0x3B, kAddress, 3, Bytes{0x00, 0x00}.data()));
        const auto reports = unit.bridge->Reports();
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports[reports.size() - 2][0], 0x90) << "the restarted chip got the write";
    }
}

TEST_F(BridgeCommands, OutOfRangeLengthsSendNothing) {
    std::array<std::uint8_t, 64> data{};
    EXPECT_FALSE(hid_.I2CWrite(0x3B, kAddress, 0, data.data()));
    EXPECT_FALSE(hid_.I2CWrite(0x3B, kAddress, 61, data.data()));  // 60 data bytes: over a report
    EXPECT_FALSE(hid_.I2CBlockWrite(0xD7, kAddress, 59, data.data()));
    EXPECT_FALSE(hid_.I2CRead(kAddress, 0, data.data()));
    EXPECT_FALSE(hid_.I2CRead(kAddress, -1, data.data()));
    EXPECT_TRUE(unit_.bridge->Reports().empty());
}

// The program's simulated bridge runs for as long as the program does: its chip keeps no log of
// the reports and transfers it saw, which would otherwise grow with every poll.
TEST(SimulatedBridge, ProgramsUnitKeepsNoLogWhileATestsUnitDoes) {
    SimBench bench;
    const auto bridge = std::dynamic_pointer_cast<SimMcp2221>(MakeSimulatedUnit("bridged"));
    ASSERT_NE(bridge, nullptr);
    bench.bus.Plug(bridge);
    CCUsbHid hid{bench.bus, bench.pacer};
    ASSERT_TRUE(hid.Open(kVendor, kProduct));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(hid.I2CWrite(0x3B, kAddress, 3, Bytes{0x37, 0x00}.data()));
    }
    EXPECT_TRUE(bridge->Reports().empty());
    EXPECT_TRUE(bridge->Transfers().empty());

    bridge->KeepLog(true);
    EXPECT_TRUE(hid.I2CWrite(0x3B, kAddress, 3, Bytes{0x37, 0x00}.data()));
    EXPECT_EQ(bridge->Reports().size(), 3u) << "set speed, the data, the outcome";
    ASSERT_EQ(bridge->Transfers().size(), 1u);
    EXPECT_EQ(bridge->Transfers()[0].bytes, (Bytes{0x3B, 0x37, 0x00}));
}

}  // namespace
