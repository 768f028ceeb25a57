/*
 * Tests CCUsbHid, the channel that opens a HID unit by vendor and product id on a simulated bus,
 * writes reports to it and reads back its replies. Each test plugs ScriptedUnit objects into the
 * SimBench bus and scripts their answers or failures. It then drives the channel through Open,
 * Write, ReadReply and Close, and checks what the unit received, what the pacer paused and which
 * statuses came back. Two tests run a write on another thread while the unit holds it, to check
 * that a second write is refused and that a reopen waits for the write to end.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "link/CCUsbHid.h"
#include "support/ScriptedUnit.h"
#include "support/SimBench.h"

namespace {

// Vendor and product ids every scripted unit reports; Open matches plugged units on this pair.
constexpr std::uint16_t kVendor = 0x04D8;
constexpr std::uint16_t kProduct = 0x003F;

// Builds a full-size report whose leading bytes are head and whose rest is zero; head must fit
// within SimReport. For example, ReplyOf({0x10, 0x00, 0x42}) gives a report whose byte 2 is 0x42,
// which is what the tests read back through ReadReply()[2].
SimReport ReplyOf(std::initializer_list<std::uint8_t> head) {
    SimReport reply{};
    std::copy(head.begin(), head.end(), reply.begin());
    return reply;
}

// Each test gets its own simulated bus and pacer, plus one scripted unit with the shared ids that
// stays unplugged until the test calls Plug.
struct ChannelTest : ::testing::Test {
    // Writes and gives the unit the time a bridge command gives it before looking at the reply.
    bool Exchange(CCUsbHid& channel, const std::uint8_t* payload, int length) {
        const bool sent = channel.Write(payload, length).ok();
        sim.pacer.Pause(std::chrono::milliseconds(5));
        return sent;
    }

    SimBench sim;
    // Held through shared ownership because the bus keeps the plugged unit while the test goes on
    // inspecting it.
    std::shared_ptr<ScriptedUnit> unit = std::make_shared<ScriptedUnit>(kVendor, kProduct);
};

// Plug order is bus order: when both units can be opened, Open picks the one plugged first.
TEST_F(ChannelTest, OpensTheFirstOpenableInterfaceInBusOrder) {
    auto second = std::make_shared<ScriptedUnit>(kVendor, kProduct);
    const std::string firstPath = sim.bus.Plug(unit);
    const std::string secondPath = sim.bus.Plug(second);
    {
        CCUsbHid channel(sim.bus, sim.pacer);
        EXPECT_TRUE(channel.Open(kVendor, kProduct));
        EXPECT_TRUE(channel.IsOpen());
        EXPECT_EQ(channel.DevicePath(), firstPath);
    }
    // An interface that cannot be opened is skipped, not fatal.
    sim.bus.SetOpenFailure(firstPath, HidStatus::kFailed);
    CCUsbHid channel(sim.bus, sim.pacer);
    EXPECT_TRUE(channel.Open(kVendor, kProduct));
    EXPECT_EQ(channel.DevicePath(), secondPath);
}

// Open's result carries a status: kNotFound when no unit matches, and the unit's own open failure
// when one matches but refuses.
TEST_F(ChannelTest, OpenFailureSaysWhy) {
    CCUsbHid channel(sim.bus, sim.pacer);
    const LinkResult<> nothing = channel.Open(kVendor, kProduct);
    EXPECT_FALSE(nothing);
    EXPECT_EQ(nothing.status(), HidStatus::kNotFound);

    const std::string path = sim.bus.Plug(unit);
    // The refusal is passed on exactly as the bus gave it, and the channel stays closed.
    sim.bus.SetOpenFailure(path, HidStatus::kAccessDenied);
    const LinkResult<> refused = channel.Open(kVendor, kProduct);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(refused.status(), HidStatus::kAccessDenied);
}

// A failed Open clears IsOpen but does not release the handle from the earlier successful open;
// only Close releases it.
TEST_F(ChannelTest, FailedOpenMarksClosedButKeepsTheOldHandle) {
    const std::string path = sim.bus.Plug(unit);
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));

    // No plugged unit has product 0x1234, so this open fails with kNotFound.
    const LinkResult<> absent = channel.Open(kVendor, 0x1234);
    EXPECT_FALSE(absent);
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(absent.status(), HidStatus::kNotFound);
    const std::uint8_t payload[1] = {0x01};
    EXPECT_EQ(channel.Write(payload, 1).status(), HidStatus::kNotFound)
        << "a closed channel refuses writes";

    // The unit is still claimed by the kept handle, so another channel cannot open it.
    CCUsbHid other(sim.bus, sim.pacer);
    EXPECT_FALSE(other.Open(kVendor, kProduct));
    // Close drops the kept handle, after which the second channel's open succeeds.
    channel.Close();
    EXPECT_TRUE(other.Open(kVendor, kProduct));
}

// Write copies the payload into a reused report buffer without clearing the rest. After the 64
// bytes 0x80..0xBF, writing 01 02 03 therefore sends 01 02 03 followed by the old bytes
// 0x83..0xBF.
TEST_F(ChannelTest, ShortPayloadKeepsTheTailOfTheLongerOneBefore) {
    sim.bus.Plug(unit);
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));

    std::array<std::uint8_t, 64> full;
    for (int i = 0; i < 64; ++i) {
        full[i] = static_cast<std::uint8_t>(0x80 + i);
    }
    const std::uint8_t shortPayload[3] = {0x01, 0x02, 0x03};
    ASSERT_TRUE(channel.Write(full.data(), 64));
    ASSERT_TRUE(channel.Write(shortPayload, 3));

    const auto received = unit->Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], full);
    SimReport expected = full;
    std::copy(std::begin(shortPayload), std::end(shortPayload), expected.begin());
    EXPECT_EQ(received[1], expected);
}

// The payload length must lie in 1..1024. Any other length is refused before a report is sent and
// before the receive buffer is touched.
TEST_F(ChannelTest, RefusedLengthsSendNothingAndKeepTheReply) {
    sim.bus.Plug(unit);
    unit->AnswerWith(ReplyOf({0x10, 0x00, 0x42}));
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    // The vector holds 1025 bytes, so even the 1025 case stays inside it.
    std::vector<std::uint8_t> big(1025, 0x55);
    ASSERT_TRUE(channel.Write(big.data(), 1024)) << "1024 is the longest accepted payload";
    ASSERT_EQ(channel.ReadReply()[2], 0x42);

    for (int length : {0, 1025, -1}) {
        EXPECT_FALSE(channel.Write(big.data(), length)) << length;
    }
    // Only the accepted 1024-byte write reached the unit.
    EXPECT_EQ(unit->Received().size(), 1u);
    EXPECT_EQ(channel.ReadReply()[2], 0x42) << "a refused write leaves the receive buffer alone";
}

// Each accepted write zeroes the receive buffer first. When the unit sends no answer, ReadReply
// therefore returns all zeros rather than the previous reply.
TEST_F(ChannelTest, WriteClearsTheReceiveBufferSoAMissingReplyReadsAsZeros) {
    sim.bus.Plug(unit);
    unit->AnswerWith(ReplyOf({0x10, 0x00, 0x42}));
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    const std::uint8_t payload[1] = {0x10};
    ASSERT_TRUE(channel.Write(payload, 1));
    ASSERT_EQ(channel.ReadReply()[2], 0x42);

    unit->SetAnswer({});  // the unit goes quiet
    ASSERT_TRUE(channel.Write(payload, 1));
    const CCUsbHid::Reply zeros{};
    EXPECT_EQ(channel.ReadReply(), zeros);
}

// A reply whose first byte is 0x40 and whose byte 1 is zero has its 32 bytes from offset 4 copied
// into CaptureBuffer. ReplyFailed follows the status byte of the latest reply, whatever its
// command.
TEST_F(ChannelTest, GetI2cDataReplyIsCapturedOnlyWhenItsStatusIsZero) {
    sim.bus.Plug(unit);
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    const std::uint8_t request[1] = {0x40};

    // Data bytes 1..32 fill offsets 4 through 35.
    SimReport good = ReplyOf({0x40, 0x00, 0x55, 0x20});
    for (int i = 0; i < 32; ++i) {
        good[4 + i] = static_cast<std::uint8_t>(i + 1);
    }
    good[36] = 0xEE;  // beyond the 32 data bytes: not captured
    unit->AnswerWith(good);
    ASSERT_TRUE(Exchange(channel, request, 1));
    EXPECT_FALSE(channel.ReplyFailed());
    CCUsbHid::Capture expected;
    for (int i = 0; i < 32; ++i) {
        expected[i] = static_cast<std::uint8_t>(i + 1);
    }
    EXPECT_EQ(channel.CaptureBuffer(), expected);

    SimReport failed = good;
    // A nonzero status byte marks failure; byte 4 is also changed, so a capture taken by mistake
    // would show.
    failed[1] = 0x41;
    failed[4] = 0x99;
    unit->AnswerWith(failed);
    ASSERT_TRUE(Exchange(channel, request, 1));
    EXPECT_TRUE(channel.ReplyFailed());
    EXPECT_EQ(channel.CaptureBuffer(), expected) << "a failed reply keeps the previous capture";

    // Another command's successful reply clears the flag but is not captured.
    unit->AnswerWith(ReplyOf({0x10, 0x00, 0x77}));
    // The request is still 0x40, but the reply leads with 0x10, so the reply's own first byte
    // decides whether it is captured.
    ASSERT_TRUE(Exchange(channel, request, 1));
    EXPECT_FALSE(channel.ReplyFailed());
    EXPECT_EQ(channel.CaptureBuffer(), expected);
}

// Exactly one 20 ms pause is recorded across the Write and ReadReply pair.
TEST_F(ChannelTest, WritesAndRepliesArePaced) {
    sim.bus.Plug(unit);
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    // Drops the pauses recorded during Open, so only the write and the read are counted.
    sim.pacer.ClearPauses();
    const std::uint8_t payload[1] = {0x10};
    EXPECT_TRUE(channel.Write(payload, 1));
    channel.ReadReply();
    using std::chrono::milliseconds;
    EXPECT_EQ(sim.pacer.Pauses(), (std::vector<milliseconds>{milliseconds(20)}));
}

// The unit holds the first report, so the first write is still under way when the second comes;
// the second is refused, not queued.
TEST_F(ChannelTest, SecondWriteIsRefusedWhileTheFirstIsUnderWay) {
    sim.bus.Plug(unit);
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    unit->SetHolding(true);
    const std::uint8_t first[1] = {0x01};
    auto pending = std::async(std::launch::async, [&] { return channel.Write(first, 1); });
    // Waits until the unit has the first report, so the second write surely overlaps it.
    unit->WaitForReports(1);

    const std::uint8_t second[1] = {0x02};
    EXPECT_FALSE(channel.Write(second, 1));
    unit->SetHolding(false);
    // get() waits for the first write and yields its result.
    EXPECT_TRUE(pending.get());
    EXPECT_TRUE(channel.Write(second, 1)) << "the busy flag clears when the write ends";
    EXPECT_EQ(unit->Received().size(), 2u);
}

TEST_F(ChannelTest, ReopenDuringAWriteWaitsForItAndKeepsTheUnit) {
    sim.bus.Plug(unit);
    unit->AnswerWith(ReplyOf({0x10, 0x00, 0x05}));
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    unit->SetHolding(true);
    const std::uint8_t payload[1] = {0x10};
    auto write = std::async(std::launch::async, [&] { return channel.Write(payload, 1); });
    unit->WaitForReports(1);

    // The write still claims the unit through the old handle: the open waits for it to end.
    auto reopen = std::async(std::launch::async, [&] { return channel.Open(kVendor, kProduct); });
    // The reopen is still blocked after 100 ms because the held write keeps the old handle busy.
    EXPECT_EQ(reopen.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    unit->SetHolding(false);
    EXPECT_TRUE(write.get());
    EXPECT_TRUE(reopen.get()) << "the unit is opened again, not lost";
    EXPECT_TRUE(channel.IsOpen());
    ASSERT_TRUE(channel.Write(payload, 1));
    // 0x05 comes from the scripted answer, so the reply was read through the handle opened by the
    // reopen.
    EXPECT_EQ(channel.ReadReply()[2], 0x05) << "writes and replies go through the new handle";
}

// Unplugging makes writes fail while IsOpen stays true. Plugging the unit back and calling Open
// restores both writes and replies.
TEST_F(ChannelTest, UnpluggedUnitFailsWritesUntilOpenedAgain) {
    const std::string path = sim.bus.Plug(unit);
    unit->AnswerWith(ReplyOf({0x10, 0x00, 0x01}));
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    const std::uint8_t payload[1] = {0x10};

    sim.bus.Unplug(path);
    EXPECT_FALSE(channel.Write(payload, 1));
    EXPECT_TRUE(channel.IsOpen()) << "only an open says whether a unit is there";

    sim.bus.Plug(unit);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    ASSERT_TRUE(channel.Write(payload, 1));
    EXPECT_EQ(channel.ReadReply()[2], 0x01) << "the reader follows the new handle";
}

// A failing read only leaves the reply as zeros, while Write still succeeds. After the failure is
// lifted, Close then Open brings replies back.
TEST_F(ChannelTest, ReadFailureIsSurvivedAndAReopenRecovers) {
    const std::string path = sim.bus.Plug(unit);
    unit->AnswerWith(ReplyOf({0x10, 0x00, 0x07}));
    CCUsbHid channel(sim.bus, sim.pacer);
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    sim.bus.SetReadFailure(path, true);
    const std::uint8_t payload[1] = {0x10};
    ASSERT_TRUE(channel.Write(payload, 1));
    // Zeros, because the write cleared the buffer and the failing read put nothing into it.
    EXPECT_EQ(channel.ReadReply()[2], 0x00) << "no reply gets through a failing read";

    sim.bus.SetReadFailure(path, false);
    channel.Close();
    ASSERT_TRUE(channel.Open(kVendor, kProduct));
    ASSERT_TRUE(channel.Write(payload, 1));
    EXPECT_EQ(channel.ReadReply()[2], 0x07);
}

}  // namespace
