// A full firmware upload of a 128 KiB image (4096 data records of 32 bytes) to the simulated
// bridged unit: with zero-time pacing, which measures the code, the simulated chip and the reader
// hand-offs and also sums every pause the upload asks for (its floor: the unit's fixed waits plus
// the bridge pacing of every transaction); then with the program's real pacing, against that floor.
//
//   bench_firmware_upload            both
//   bench_firmware_upload --zero     zero-time pacing only (the real run takes about two minutes)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "firmware/BootLog.h"
#include "firmware/CHexFile.h"
#include "firmware/FirmwareUpload.h"
#include "link/CCUsbHid.h"
#include "link/Mcp2221Protocol.h"
#include "link/Pacer.h"
#include "sim/SimBridgedUnit.h"
#include "sim/SimTransport.h"

namespace {

using Clock = std::chrono::steady_clock;

// The image is 4096 records of 32 bytes, so 131072 bytes, which the first printf in main reports
// as 128 KiB.
constexpr int kDataRecords = 4096;
constexpr int kFrameBytes = 32;
constexpr int kZeroTimeRuns = 5;
// The model written into the head record; the upload session is also given these same five bytes,
// without the terminator, as the model it expects.
constexpr const char* kModel = "ZR5PA";

// Keeps only the last step, which tells why an upload failed.
class SilentView final : public UpgradeView {
  public:
    // Only kStep lines are kept, so after a failed upload lastStep holds the last step reached,
    // which main prints.
    void ShowStatus(const std::string& text, Line line) override {
        if (line == Line::kStep) {
            lastStep = text;
        }
    }
    void ShowProgress(float) override {}
    std::string lastStep;
};

// Builds one Intel HEX record: byte count, 16-bit offset high byte first, type, data, then a
// checksum that brings the byte sum to zero modulo 256. For the end record the bytes 00 00 00 01
// sum to 1, and (0x100 - 1) & 0xFF gives FF; the outer mask turns a low sum byte of 0 into 00
// rather than 0x100.
std::string Record(int type, int offset, const std::vector<unsigned char>& data) {
    std::vector<unsigned char> bytes{
        static_cast<unsigned char>(data.size()), static_cast<unsigned char>(offset >> 8),
        static_cast<unsigned char>(offset & 0xFF), static_cast<unsigned char>(type)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const unsigned char b : bytes) {
        sum += b;
    }
    bytes.push_back(static_cast<unsigned char>((0x100 - (sum & 0xFF)) & 0xFF));
    std::string line = ":";
    char hex[3];
    for (const unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line + "\r\n";
}

// Head record naming the model, then numbered frames, then the end record.
std::filesystem::path WriteImage(const std::filesystem::path& dir) {
    const auto path = dir / "image.hex";
    std::ofstream out(path, std::ios::binary);
    // Each record's data is n * 31 + i cut to a byte, so neighbouring records differ.
    for (int n = 0; n < kDataRecords; ++n) {
        std::vector<unsigned char> data(kFrameBytes);
        for (int i = 0; i < kFrameBytes; ++i) {
            data[i] = static_cast<unsigned char>(n * 31 + i);
        }
        if (n == 0) {
            std::fill(data.begin() + 10, data.begin() + 23, 0);
            std::memcpy(data.data() + 10, kModel, std::strlen(kModel));
            data[4] = 3;
        }
        // The offset is kept to 16 bits and no extended address record is written, so record 2048
        // gets offset 0 again.
        out << Record(0, (n * kFrameBytes) & 0xFFFF, data);
    }
    out << ":00000001FF\r\n";
    return path;
}

struct Run {
    bool ok = false;
    double ms = 0.0;
    std::size_t frames = 0;
    std::string lastStep;
};

// Each call plugs a new simulated unit into the bus and opens a new channel to it, so every upload
// starts from the same state. Only DoUpgrade itself is timed; writing the image and opening it are
// not.
Run Upload(Pacer& pacer, SimTransport& bus, const std::filesystem::path& image,
           const std::filesystem::path& dir) {
    SimBridgedUnit unit;
    bus.Plug(unit.bridge);
    CCUsbHid channel(bus, pacer);
    if (!channel.Open(mcp2221::kVendorId, mcp2221::kProductId)) {
        std::fprintf(stderr, "the simulated unit did not open\n");
        std::abort();
    }
    CHexFile file;
    file.SetPath(image);
    file.Open();
    BootLog log(dir / BootLog::kFileName);
    SilentView view;
    UpgradeSession session{file, channel, log, view, std::vector<std::uint8_t>(kModel, kModel + 5),
                           {}};
    const auto start = Clock::now();
    Run run;
    run.ok = DoUpgrade(session) == UpgradeOutcome::kDone;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The count comes from what the simulated supply stored in its boot area, not from what the
    // uploader says it sent.
    run.frames = unit.supply->BootArea().Frames().size();
    run.lastStep = view.lastStep;
    // Unplugging every path empties the bus again, so main can reuse zeroBus and the next Upload's
    // Plug finds no unit left over.
    for (const auto& path : bus.Paths()) {
        bus.Unplug(path);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const bool zeroOnly = argc > 1 && std::strcmp(argv[1], "--zero") == 0;
    // The process id in the folder name keeps two benches running at once from writing the same
    // image file or boot log.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vantorix-fw-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto image = WriteImage(dir);
    std::printf("image: %d data records of %d bytes (%d KiB), %ju bytes of HEX text\n",
                kDataRecords, kFrameBytes, kDataRecords * kFrameBytes / 1024,
                static_cast<std::uintmax_t>(std::filesystem::file_size(image)));

    SimTransport zeroBus;
    ZeroTimePacer zeroTime([&] { zeroBus.Settle(); });
    zeroTime.SetRecording(false);
    double floorMs = 0.0;
    // The large starting value makes the first run's time become the best.
    double best = 1e300, total = 0.0;
    for (int i = 0; i < kZeroTimeRuns; ++i) {
        // The pacer's sum is cleared before each upload, so floorMs holds one upload's pauses,
        // read from the last run.
        zeroTime.ClearPauses();
        const Run run = Upload(zeroTime, zeroBus, image, dir);
        floorMs = static_cast<double>(zeroTime.Total().count());
        if (!run.ok) {
            std::printf("zero-time upload failed\n");
            return 1;
        }
        best = std::min(best, run.ms);
        total += run.ms;
        if (i == 0) {
            std::printf("frames received by the unit: %zu\n", run.frames);
        }
    }
    std::printf("zero-time pacing: mean %.1f ms, best %.1f ms per upload over %d uploads\n",
                total / kZeroTimeRuns, best, kZeroTimeRuns);
    std::printf("floor (every pause the upload asks for): %.0f ms = %.3f s\n", floorMs,
                floorMs / 1000.0);

    if (!zeroOnly) {
        SimTransport realBus;
        SleepingPacer sleeping;
        const Run run = Upload(sleeping, realBus, image, dir);
        if (!run.ok) {
            std::printf("real-time upload failed after %zu frames: %s\n", run.frames,
                        run.lastStep.c_str());
            return 1;
        }
        // The ratio compares the real-pacing time with the zero-time floor; 1.05 would mean the
        // code adds 5 % to the pauses it must make.
        std::printf("real pacing: %.3f s, %.4f x the floor (target at most 1.05)\n",
                    run.ms / 1000.0, run.ms / floorMs);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
