#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <vector>

#include "link/CCUsbHid.h"
#include "link/Mcp2221Protocol.h"
#include "sim/SimBridgedUnit.h"
#include "support/SimBench.h"

namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kAddress = 0xB0;

// A report as 64 bytes: the given leading bytes, zeros after them.
SimReport ReportOf(const Bytes& leading) {
    SimReport report{};
    std::copy(leading.begin(), leading.end(), report.begin());
    return report;
}

const SimReport kSetSpeed = ReportOf({0x10, 0x00, 0x00, 0x20, 0x75});
const SimReport kStatusQuery = ReportOf({0x10});
const SimReport kGetData = ReportOf({0x40, 0x00, 0x00, 0x00, 0x75});

// The bridge's own pause after each sent report.
std::vector<milliseconds> Paced(std::initializer_list<int> bridgePauses) {
    std::vector<milliseconds> pauses;
    for (const int pause : bridgePauses) {
        pauses.push_back(milliseconds(pause));
    }
    return pauses;
}

class BridgeCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = bench_.bus.Plug(unit_.bridge);
        ASSERT_TRUE(hid_.Open(mcp2221::kVendorId, mcp2221::kProductId));
        bench_.pacer.ClearPauses();
    }

    SimBench bench_;
    SimBridgedUnit unit_;
    CCUsbHid hid_{bench_.bus, bench_.pacer};
    std::string path_;
};

TEST_F(BridgeCommands, WriteSendsSetSpeedThenTheDataWithAPauseAfterEach) {
    struct Case {
        const char* what;
        int length;
        Bytes data;
        SimReport dataReport;
        Bytes onTheBus;
    };
    const Case cases[] = {
        {"command byte alone", 1, {}, ReportOf({0x90, 0x01, 0x00, kAddress, 0x9A}), {0x9A}},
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
        EXPECT_EQ(unit_.bridge->Reports(), (std::vector<SimReport>{kSetSpeed, c.dataReport}));
        EXPECT_EQ(bench_.pacer.Pauses(), Paced({6, 6}));
        const auto transfers = unit_.bridge->Transfers();
        ASSERT_EQ(transfers.size(), 1u);
        EXPECT_EQ(transfers[0].address7, 0x58);
        EXPECT_EQ(transfers[0].bytes, c.onTheBus);
    }
}

TEST_F(BridgeCommands, BlockWriteCarriesTheCountBeforeTheData) {
    Bytes data(16);
    for (int i = 0; i < 16; ++i) {
        data[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    hid_.I2CBlockWrite(0xD7, kAddress, 16, data.data());

    Bytes leading{0x90, 18, 0x00, kAddress, 0xD7, 16};
    leading.insert(leading.end(), data.begin(), data.end());
    const auto reports = unit_.bridge->Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], kSetSpeed);
    EXPECT_EQ(reports[1], ReportOf(leading));  // bytes 22.. stay zero
    EXPECT_EQ(bench_.pacer.Pauses(), Paced({6, 6}));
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
        const std::string serial = "ZR5PA-2405-00137";
        Bytes block(serial.begin(), serial.end());
        block.insert(block.begin(), static_cast<std::uint8_t>(serial.size()));
        const std::size_t compared = std::min(c.copied, block.size());
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + compared, destination.begin()));
        if (c.copied == 32) {
            EXPECT_EQ(destination[31], 0xFF);  // past the reply and its PEC the bus idles high
        }
        EXPECT_TRUE(std::all_of(destination.begin() + c.copied, destination.end(),
                                [](std::uint8_t b) { return b == 0xEE; }));
    }
}

TEST_F(BridgeCommands, WriteReadSetsTheSpeedOnlyBeforeTheWriteHalf) {
    std::array<std::uint8_t, 32> destination{};
    EXPECT_TRUE(hid_.I2CWriteRead(0x90, kAddress, 1, nullptr, 32, destination.data()));

    const auto reports = unit_.bridge->Reports();
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0], kSetSpeed);
    EXPECT_EQ(reports[1], ReportOf({0x90, 0x01, 0x00, kAddress, 0x90}));
    EXPECT_EQ(reports[2], kStatusQuery);
    EXPECT_EQ(reports[3], ReportOf({0x91, 32, 0x00, kAddress, 0x75}));
    EXPECT_EQ(reports[4], kGetData);
    EXPECT_EQ(bench_.pacer.Pauses(), Paced({6, 6, 5, 5, 5}));
    const auto transfers = unit_.bridge->Transfers();
    ASSERT_EQ(transfers.size(), 2u);  // two transactions, each with its own stop
    EXPECT_FALSE(transfers[0].read);
    EXPECT_TRUE(transfers[1].read);
}

TEST_F(BridgeCommands, FailedWriteHalfSendsNoReadReports) {
    unit_.supply->RefuseCommand(0x90, true);
    std::array<std::uint8_t, 32> destination;
    destination.fill(0xEE);

    EXPECT_FALSE(hid_.I2CWriteRead(0x90, kAddress, 1, nullptr, 32, destination.data()));

    EXPECT_EQ(unit_.bridge->Reports().size(), 2u);
    EXPECT_TRUE(std::all_of(destination.begin(), destination.end(),
                            [](std::uint8_t b) { return b == 0xEE; }));
}

TEST_F(BridgeCommands, FailuresOfTheChipOrTheTargetFailTheOperation) {
    struct Case {
        const char* what;
        void (*arrange)(SimBridgedUnit&);
    };
    const Case cases[] = {
        {"target off the bus", [](SimBridgedUnit& u) { u.supply->SetOnBus(false); }},
        {"engine stalled", [](SimBridgedUnit& u) { u.bridge->StallEngine(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(unit_);
        std::array<std::uint8_t, 32> destination;
        destination.fill(0xEE);
        EXPECT_FALSE(hid_.I2CWrite(0x3B, kAddress, 1, nullptr));
        EXPECT_FALSE(hid_.I2CRead(kAddress, 32, destination.data()));
        EXPECT_EQ(destination[0], 0xEE);  // nothing copied
        unit_.supply->SetOnBus(true);
    }
}

TEST_F(BridgeCommands, GetDataWithNothingReadAnswersWithAFailureStatus) {
    ASSERT_TRUE(hid_.Write(kGetData.data(), kReportPayloadSize));
    bench_.bus.Settle();
    EXPECT_TRUE(hid_.ReplyFailed());
    const CCUsbHid::Reply reply = hid_.ReadReply();
    EXPECT_EQ(reply[0], 0x40);  // the command code is echoed
    EXPECT_NE(reply[1], 0x00);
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
    std::mutex mutex;
    std::vector<SimBusEvent> events;
    bench_.bus.SetListener([&](const SimBusEvent& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    });
    unit_.bridge->StallEngine();

    EXPECT_TRUE(hid_.ResetBridge());

    EXPECT_EQ(unit_.bridge->Reports().back(), ReportOf({0x70, 0xAB, 0xCD, 0xEF}));
    EXPECT_TRUE(bench_.pacer.Pauses().empty()) << "nothing waits for the chip to come back";
    EXPECT_EQ(unit_.bridge->Resets(), 1);
    EXPECT_FALSE(unit_.bridge->EngineStalled());
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].kind, SimBusEvent::Kind::kRemoval);
        EXPECT_EQ(events[0].serialPort, "ttyACM0");
        EXPECT_EQ(events[1].kind, SimBusEvent::Kind::kArrival);
        EXPECT_NE(events[1].path, path_);
    }
    // The old handle is gone; a new open reaches the restarted chip.
    EXPECT_FALSE(hid_.I2CWrite(0x3B, kAddress, 1, nullptr));
    ASSERT_TRUE(hid_.Open(mcp2221::kVendorId, mcp2221::kProductId));
    EXPECT_TRUE(hid_.I2CWrite(0x3B, kAddress, 1, nullptr));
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

}  // namespace
