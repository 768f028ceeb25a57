// A simulated bridged unit on a zero-time bus, an open channel to it, and what the upload shows:
// enough to run the firmware upload end to end and look at both sides of it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "HexImage.h"
#include "firmware/BootLog.h"
#include "firmware/CHexFile.h"
#include "firmware/FirmwareUpload.h"
#include "link/CCUsbHid.h"
#include "link/Mcp2221Protocol.h"
#include "sim/SimBridgedUnit.h"
#include "support/SimBench.h"

// Keeps every status text and progress value the upload reports, in order, behind one mutex. The
// getters return copies taken under the lock, so a test can read them while reports still arrive.
class RecordingView final : public UpgradeView {
  public:
    // The Line argument is ignored; only the text is kept.
    void ShowStatus(const std::string& text, Line) override {
        std::lock_guard lock(mutex_);
        statuses_.push_back(text);
    }
    void ShowProgress(float percent) override {
        std::lock_guard lock(mutex_);
        progress_.push_back(percent);
    }
    std::vector<std::string> Statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    std::vector<float> Progress() const {
        std::lock_guard lock(mutex_);
        return progress_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> statuses_;
    std::vector<float> progress_;
};

// The log's messages, without their time stamps; checks each line's shape on the way.
inline std::vector<std::string> LogMessages(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> messages;
    std::size_t start = 0;
    while (start < text.size()) {
        // Text after the last CR LF counts as a failure and is dropped.
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos) {
            break;
        }
        const std::string line = text.substr(start, end - start);
        // "[YYYY-MM-DD HH:MM:SS] " is 22 characters.
        EXPECT_GE(line.size(), 22u);
        EXPECT_EQ(line.substr(0, 1), "[");
        // The check looks for '[' at position 0 and "] " at positions 20-21. A line shorter than
        // the stamp is kept whole so that its message still shows.
        EXPECT_EQ(line.substr(20, 2), "] ");
        messages.push_back(line.size() >= 22 ? line.substr(22) : line);
        start = end + 2;
    }
    return messages;
}

// Holds the simulated bench, the bridged unit and the HID channel to it. The constructor plugs the
// unit's bridge into the bus, opens the channel by the bridge's vendor and product ids, and makes
// a directory named after the running test for the log and the image. The destructor removes that
// directory. Members are built in declaration order, so sim exists before channel takes sim.bus.
struct UploadStand {
    explicit UploadStand(Pacer* pacer = nullptr)
        : channel(sim.bus, pacer != nullptr ? *pacer : sim.pacer) {
        path = sim.bus.Plug(unit.bridge);
        EXPECT_TRUE(channel.Open(mcp2221::kVendorId, mcp2221::kProductId));
        dir = heximage::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        log = std::make_unique<BootLog>(dir / BootLog::kFileName);
    }
    ~UploadStand() { std::filesystem::remove_all(dir); }

    SimBootArea& boot() { return unit.supply->BootArea(); }

    // Writes the image, opens it and runs the upload as the dialog does.
    bool Upload(const std::string& text, const std::string& unitModel = "ZR5PA",
                std::stop_token stop = {}, const std::string& fileName = "image.hex") {
        // Each call rewrites the image file and opens image again. Open fails on a reader left
        // open, and EXPECT_TRUE would report that.
        imagePath = dir / fileName;
        heximage::Write(imagePath, text);
        image.SetPath(imagePath);
        EXPECT_TRUE(image.Open());
        // The model name goes in as raw bytes, and stop is passed through to the session
        // unchanged.
        UpgradeSession session{image,
                               channel,
                               *log,
                               view,
                               std::vector<std::uint8_t>(unitModel.begin(), unitModel.end()),
                               stop};
        // Only kDone counts as success, while outcome keeps the exact result for tests to inspect.
        outcome = DoUpgrade(session);
        return outcome == UpgradeOutcome::kDone;
    }

    std::vector<std::string> Log() const { return LogMessages(dir / BootLog::kFileName); }

    // Counts bridge writes of exactly D6 00, the leave command used in the boot-area tests. Reads
    // and any other write are not counted.
    int LeaveBootWrites() const {
        int count = 0;
        for (const auto& t : unit.bridge->Transfers()) {
            count += !t.read && t.bytes == std::vector<std::uint8_t>{0xD6, 0x00};
        }
        return count;
    }

    SimBench sim;
    SimBridgedUnit unit;
    std::string path;
    CCUsbHid channel;
    std::filesystem::path dir;
    std::filesystem::path imagePath;
    std::unique_ptr<BootLog> log;
    CHexFile image;
    RecordingView view;
    UpgradeOutcome outcome = UpgradeOutcome::kFailed;  // of the last Upload
};
