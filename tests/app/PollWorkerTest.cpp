/*
 * Runs PollWorker's loop against devices that only count what is asked of them. The connected
 * flag, the upgrade flag and the current-device pointer are held in atomics that the test flips
 * between passes. The SteppingPacer is built with the worker's own period and holds each pause
 * until Step. So after WaitForHeld(1) the first pass is done, and each Step lets one more pass run
 * before the counts are read. One test instead uses a real SleepingPacer to time Stop while a slow
 * poll is under way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "app/PollWorker.h"
#include "support/SimBench.h"
#include "support/SteppingPacer.h"
#include "units/Device.h"
#include "units/ReadingHistory.h"

namespace {

// Counts what the worker asks of the model; touches no unit.
class CountingDevice final : public Device {
  public:
    using Device::Device;
    void Poll() override { ++polls; }
    void ResetReadings() override { ++resets; }
    std::atomic<int> polls{0};
    std::atomic<int> resets{0};
};

// worker is declared last so it is built after, and destroyed before, the atomics and device it
// refers to.
struct PollWorkerTest : ::testing::Test {
    SimBench sim;
    SteppingPacer pacer{PollWorker::kPeriod};
    CountingDevice device{sim.bus, sim.pacer};
    std::atomic<int> connected{0};
    std::atomic<int> upgradeRunning{0};
    std::atomic<Device*> current{&device};
    PollWorker worker{connected, upgradeRunning, current, pacer};
};

TEST_F(PollWorkerTest, PollsAtOnceAndThenOncePerPeriodWhileConnected) {
    connected = 1;
    worker.Start();
    pacer.WaitForHeld(1);
    EXPECT_EQ(device.polls, 1) << "the first pass does not wait";
    pacer.Step();
    pacer.Step();
    EXPECT_EQ(device.polls, 3);
    EXPECT_EQ(device.resets, 0);
}

TEST_F(PollWorkerTest, ResetsOnceAfterEachConnectedPeriod) {
    worker.Start();
    pacer.WaitForHeld(1);
    pacer.Step();
    pacer.Step();
    EXPECT_EQ(device.resets, 1) << "no unit at start: reset once, then only sleep";
    EXPECT_EQ(device.polls, 0);

    // Traced: one connected step polls (polls 1). Then the unit is lost and the next step resets
    // (resets 2), and the step after that only sleeps.
    connected = 1;
    pacer.Step();
    connected = 0;
    pacer.Step();
    pacer.Step();
    EXPECT_EQ(device.polls, 1);
    EXPECT_EQ(device.resets, 2) << "lost again: one more reset";
}

TEST_F(PollWorkerTest, StaysOffTheUnitWhileTheUpgradeRuns) {
    connected = 1;
    worker.Start();
    pacer.WaitForHeld(1);
    // Set after the first pass, which already polled once.
    upgradeRunning = 1;
    pacer.Step();
    pacer.Step();
    connected = 0;
    pacer.Step();
    EXPECT_EQ(device.polls, 1);
    EXPECT_EQ(device.resets, 0) << "neither poll nor reset while upgrading; the loop still sleeps";
    upgradeRunning = 0;
    // The loss seen during the upgrade is handled at the first pass after it ends.
    pacer.Step();
    EXPECT_EQ(device.resets, 1);
}

TEST_F(PollWorkerTest, FollowsASwitchOfCurrentDeviceAtTheNextPass) {
    CountingDevice other(sim.bus, sim.pacer);
    connected = 1;
    worker.Start();
    pacer.WaitForHeld(1);
    // Swapped while the worker is held; the next pass reads the pointer anew and polls the other
    // device.
    current = &other;
    pacer.Step();
    EXPECT_EQ(device.polls, 1);
    EXPECT_EQ(other.polls, 1);
}

TEST_F(PollWorkerTest, StopWakesTheSleepingWorker) {
    worker.Start();
    pacer.WaitForHeld(1);
    worker.Stop();  // no Release: only the stop request can end the held pause
    EXPECT_FALSE(worker.Running());
}

// A poll that takes as long as a full bridged poll with real pauses.
class SlowDevice final : public Device {
  public:
    using Device::Device;
    void Poll() override {
        // Tells the test the poll is under way, so Stop is called in the middle of it.
        started.set_value();
        // 600 ms of real sleep through the device's own pacer.
        hid.pacer().Pause(std::chrono::milliseconds(600));
        ++polls;
    }
    std::promise<void> started;
    std::atomic<int> polls{0};
};

TEST(PollWorkerShutdown, EndsWithinTheBoundWhileAPollIsUnderWay) {
    SimTransport bus;
    SleepingPacer realPacer;
    SlowDevice device(bus, realPacer);
    std::atomic<int> connected{1};
    std::atomic<int> upgradeRunning{0};
    std::atomic<Device*> current{&device};
    PollWorker worker(connected, upgradeRunning, current, realPacer);
    auto started = device.started.get_future();
    worker.Start();
    started.wait();

    const auto begin = std::chrono::steady_clock::now();
    worker.Stop();
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(device.polls, 1) << "the poll under way finishes; no further pass starts";
    // The bound leaves room for the 600 ms poll that is finishing.
    EXPECT_LT(took, std::chrono::milliseconds(2000));
}

}  // namespace

TEST_F(PollWorkerTest, EachPollOfAConnectedUnitGoesIntoTheHistory) {
    ReadingHistory history(16);
    worker.SetHistory(&history);
    worker.Start();
    pacer.WaitForHeld(1);
    pacer.Step();
    EXPECT_EQ(history.Size(), 0u) << "no unit: nothing kept";
    connected = 1;
    pacer.Step();
    pacer.Step();
    // Stopped before the history is read, so the worker adds nothing while it is checked.
    worker.Stop();
    ASSERT_EQ(history.Size(), 2u);
    const auto series = history.Series();
    ASSERT_EQ(series.size(), 1u);
    // The counting device, a plain Device, is kept under the direct kind.
    EXPECT_EQ(series[0].kind, UnitKind::kDirect);
    std::vector<ReadingSample> samples;
    history.Copy(series[0].id, 0, samples);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_LE(samples[0].atMs, samples[1].atMs);
    const auto columns = ReadingColumnsFor(UnitKind::kDirect);
    // Each column's value function, applied to the device now, should match what the latest sample
    // stored, since polling the counting device changes none of its readings.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(samples[1].values[i], static_cast<float>(columns[i].value(device)))
            << columns[i].key;
    }
}
