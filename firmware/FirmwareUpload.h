// The firmware upload of a bridged unit: sends the unit to its boot area, checks it is there and
// healthy, checks the image's head record against the unit's model name, sends the head record and
// the second data record as the first two frames with a status check after each, streams the rest,
// checks the final status and sends the unit back to its application.
//
// The traffic is the unit's boot area's own expectation, down to the repeats of the last frame at
// the end: the stream makes one pass per record of the file, whatever the first two frames used.
// Around it the upload is careful: the whole image is checked before the unit is touched, every
// reply buffer is cleared before its read (a failed read is never a good reply), a write the unit
// did not take ends the upload at once, and a stop request is honoured before every frame and
// wakes every wait. No leave-boot command follows a failure or a stop: the unit stays in its boot
// area until a good upload or a power cycle, and the next upload starts over from there.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "firmware/BootLog.h"
#include "firmware/CHexFile.h"
#include "firmware/UpgradeProtocol.h"
#include "firmware/UpgradeText.h"
#include "link/CCUsbHid.h"

// Where the upload shows what it does. Called on the upload thread.
class UpgradeView {
  public:
    // What a status line is: a step of the procedure (also logged), the progress of the stream in
    // words, or the count-down of the long wait.
    enum class Line { kStep, kProgress, kCountdown };

    virtual ~UpgradeView() = default;
    virtual void ShowStatus(const std::string& text, Line line) = 0;  // UTF-8
    virtual void ShowProgress(float percent) = 0;
};

// How an upload ended.
enum class UpgradeOutcome {
    kDone,           // the unit confirmed the whole image and was sent back to its application
    kImageRejected,  // the image failed its check: nothing went to the unit
    kFailed,         // the unit failed a check or did not take a write
    kStopped,        // a stop request ended it
};

struct UpgradeSession {
    CHexFile& image;  // open
    CCUsbHid& channel;
    BootLog& log;
    UpgradeView& view;
    std::vector<std::uint8_t> unitModel;  // the name the poll read; empty when none yet
    std::stop_token stop;
    // Logged once when a stop request ends the upload: says who asked.
    const char* stoppedText = upgrade::text::kStopped;
};

// kDone only after a complete upload that the unit confirmed. Closes the image and the log on every
// path.
UpgradeOutcome DoUpgrade(UpgradeSession& session);

class FirmwareUpload {
  public:
    explicit FirmwareUpload(UpgradeSession& session) : s_(session) {}
    UpgradeOutcome Run();

  private:
    bool Procedure();
    bool EnterBootArea();
    bool CheckHead();
    bool SendFirstFrame();
    bool SendSecondFrame();
    bool StreamFrames();
    bool Finish();

    // The image.
    bool FindDataRecord();
    void TakeFrame();

    // One function per transaction; the writes say whether the unit took them.
    bool WriteBootControl(std::uint8_t argument);
    void Read(std::uint8_t command, int length);
    bool WriteFrameHalf(int half);
    bool SendFrame(std::chrono::milliseconds betweenHalves, int frameNumber);

    // Outcomes and messages.
    bool Fail(const std::string& message);
    bool Stopped();
    bool Wait(std::chrono::milliseconds duration);
    bool WaitCountingDown(std::chrono::milliseconds duration);
    void Announce(const std::string& message);
    void Log(const std::string& message);
    bool UploadStatusIs(std::uint8_t expected) const;

    UpgradeSession& s_;
    std::array<std::uint8_t, upgrade::kReplyBufferSize> reply_{};
    std::array<std::uint8_t, upgrade::kFrameBufferSize> frame_{};
    int recordCount_ = 0;
    bool stopLogged_ = false;
    UpgradeOutcome failure_ = UpgradeOutcome::kFailed;  // how a false step ended
};
