#include "firmware/FirmwareUpload.h"

#include <algorithm>

#include "firmware/HeadRecord.h"
#include "firmware/ImageCheck.h"
#include "firmware/UpgradeText.h"

using namespace upgrade;

UpgradeOutcome DoUpgrade(UpgradeSession& session) {
    return FirmwareUpload(session).Run();
}

UpgradeOutcome FirmwareUpload::Run() {
    const bool ok = Procedure();
    s_.image.Close();
    s_.log.Close();
    return ok ? UpgradeOutcome::kDone : failure_;
}

bool FirmwareUpload::Procedure() {
    s_.log.Open();
    Log(text::kLogStart);
    Log(text::kLogImagePath + s_.image.Path().string());
    const ImageCheckResult check = CheckImage(s_.image, s_.unitModel);
    if (!check.ok) {
        failure_ = UpgradeOutcome::kImageRejected;
        return Fail(check.message);  // nothing has gone to the unit
    }
    Log(check.message);
    recordCount_ = s_.image.RecordCount();
    s_.image.Rewind();
    return EnterBootArea() && CheckHead() && SendFirstFrame() && SendSecondFrame() &&
           StreamFrames() && Finish();
}

bool FirmwareUpload::EnterBootArea() {
    if (Stopped()) {
        return false;
    }
    if (!WriteBootControl(kBootJump)) {
        return Fail(text::kBootJumpWriteFailed);
    }
    if (!Wait(kAfterBootJump)) {
        return false;
    }
    Read(kCmdBootControl, kBootStateReadLength);
    const std::uint8_t state = reply_[kBootStateOffset];
    if (state == kBootStateJumpFailed) {
        return Fail(text::kBootJumpFailed);
    }
    if (state != kBootStateInBootArea) {
        return Fail(text::kNoDeviceInformation);
    }
    Announce(text::kBootJumpOk);

    Read(kCmdStatus, kDeviceStatusReadLength);
    const unsigned status = reply_[kDeviceStatusOffset];
    if (status != kDeviceStatusOk) {
        return Fail(Format(text::kDeviceStatusError, status));
    }
    Announce(Format(text::kDeviceStatus, status));
    Announce(text::kPreparing);
    return true;
}

bool FirmwareUpload::CheckHead() {
    if (!FindDataRecord()) {
        return Fail(text::kImageContentError);
    }
    TakeFrame();
    // An unknown package kind announces nothing new: the status line before it stands again.
    Announce(PackageAnnouncement(s_.image.Record()).value_or(text::kPreparing));

    Read(kCmdMfrModel, kModelReadLength);
    // The name the unit sent, never more than the reply holds.
    const int length = std::min<int>(reply_[kModelCountOffset], kMaxModelNameLength);
    const auto name = std::span(reply_).subspan(kModelNameOffset, static_cast<std::size_t>(length));
    const ModelCheckResult model = CheckModelName(name, s_.image.Record());
    Announce(model.nameAnnouncement);
    return model.ok || Fail(model.failure);
}

bool FirmwareUpload::SendFirstFrame() {
    if (!SendFrame(kBetweenHeadHalves, 1) || !WaitCountingDown(kAfterFirstFrame)) {
        return false;
    }
    Read(kCmdStatus, kUploadStatusReadLength);
    if (!UploadStatusIs(kUploadFrameWritten)) {
        return Fail(Format(text::kUploadStatusError, unsigned{reply_[kUploadStatusHighOffset]},
                           unsigned{reply_[kUploadStatusLowOffset]}));
    }
    Log(text::kFirstFrameOk);
    return true;
}

bool FirmwareUpload::SendSecondFrame() {
    if (!FindDataRecord()) {
        return Fail(text::kImageContentError);
    }
    TakeFrame();
    if (!SendFrame(kBetweenSecondHalves, 2) || !Wait(kAfterSecondFrame)) {
        return false;
    }
    Read(kCmdStatus, kUploadStatusReadLength);
    if (!UploadStatusIs(kUploadFrameWritten)) {
        return Fail(Format(text::kUploadStatusError, unsigned{reply_[kUploadStatusHighOffset]},
                           unsigned{reply_[kUploadStatusLowOffset]}));
    }
    Log(text::kSecondFrameOk);
    return true;
}

bool FirmwareUpload::StreamFrames() {
    // One pass per record of the file: the last passes read past its end and send the last frame
    // once more, which the unit's boot area expects.
    int sent = 2;
    for (int pass = 0; pass < recordCount_; ++pass) {
        s_.image.ReadLine();
        s_.image.ParseRecord();
        if (s_.image.Record().recordType != kDataRecordType) {
            continue;
        }
        TakeFrame();
        ++sent;
        const auto progress = static_cast<float>(std::min(sent * 100.0 / recordCount_, 100.0));
        s_.view.ShowStatus(Format(text::kProgress, double{progress}), UpgradeView::Line::kProgress);
        s_.view.ShowProgress(progress);
        if (!SendFrame(kStreamYield, sent) || !Wait(kStreamYield)) {
            return false;
        }
    }
    return true;
}

bool FirmwareUpload::Finish() {
    if (!Wait(kBeforeFinalStatus)) {
        return false;
    }
    Read(kCmdStatus, kUploadStatusReadLength);
    if (!UploadStatusIs(kUploadComplete)) {
        // This report puts the low byte first.
        return Fail(Format(text::kUploadStatusError, unsigned{reply_[kUploadStatusLowOffset]},
                           unsigned{reply_[kUploadStatusHighOffset]}));
    }
    if (!WriteBootControl(kBootLeave)) {
        // The image is in and confirmed; the unit runs it from the next power-up either way.
        Log(text::kLeaveBootWriteFailed);
    }
    Announce(text::kSuccess);
    Log(text::kLogDone);
    return true;
}

bool FirmwareUpload::FindDataRecord() {
    // A line that is no record, and a read past the end, leave a cleared record: type 00, no data.
    s_.image.ReadLine();
    s_.image.ParseRecord();
    for (int further = 0; s_.image.Record().recordType != kDataRecordType && further < recordCount_;
         ++further) {
        s_.image.ReadLine();
        s_.image.ParseRecord();
    }
    return s_.image.Record().recordType == kDataRecordType;
}

void FirmwareUpload::TakeFrame() {
    // Bytes past the record's data keep what the frame held; nothing goes past the frame buffer.
    const HexRecord& record = s_.image.Record();
    const int count = std::min<int>(record.byteCount, kFrameBufferSize);
    std::copy_n(record.data.begin(), count, frame_.begin());
}

bool FirmwareUpload::WriteBootControl(std::uint8_t argument) {
    const std::uint8_t data[] = {argument};
    return s_.channel.I2CWrite(kCmdBootControl, kAddressByte, kBootControlWriteLength, data).ok();
}

void FirmwareUpload::Read(std::uint8_t command, int length) {
    // Cleared first: a read that fails leaves zeros, never the previous reply, and the status
    // check that follows every read finds the failure there.
    reply_.fill(0);
    static_cast<void>(s_.channel.I2CWriteRead(command, kAddressByte, kCommandWriteLength, nullptr,
                                              length, reply_.data()));
}

bool FirmwareUpload::WriteFrameHalf(int half) {
    return s_.channel
        .I2CBlockWrite(kCmdFrameHalf, kAddressByte, kFrameHalfSize,
                       frame_.data() + half * kFrameHalfSize)
        .ok();
}

bool FirmwareUpload::SendFrame(std::chrono::milliseconds betweenHalves, int frameNumber) {
    if (Stopped()) {
        return false;
    }
    // A half the unit did not take would leave a frame it cannot assemble: nothing more is sent.
    if (!WriteFrameHalf(0)) {
        return Fail(Format(text::kFrameWriteFailed, frameNumber));
    }
    if (!Wait(betweenHalves)) {
        return false;
    }
    return WriteFrameHalf(1) || Fail(Format(text::kFrameWriteFailed, frameNumber));
}

bool FirmwareUpload::UploadStatusIs(std::uint8_t expected) const {
    return (reply_[kUploadStatusLowOffset] & kUploadStatusMask) == expected;
}

bool FirmwareUpload::Fail(const std::string& message) {
    Announce(message);
    return false;
}

bool FirmwareUpload::Stopped() {
    if (!s_.stop.stop_requested()) {
        return false;
    }
    failure_ = UpgradeOutcome::kStopped;
    if (!stopLogged_) {
        stopLogged_ = true;
        Log(s_.stoppedText);
    }
    return true;
}

bool FirmwareUpload::Wait(std::chrono::milliseconds duration) {
    return s_.channel.pacer().Pause(duration, s_.stop) || !Stopped();
}

bool FirmwareUpload::WaitCountingDown(std::chrono::milliseconds duration) {
    for (auto left = duration; left.count() > 0; left -= kCountdownStep) {
        const auto step = std::min(left, kCountdownStep);
        s_.view.ShowStatus(
            Format(text::kWaitingForUnit,
                   static_cast<int>((left + kCountdownStep - std::chrono::milliseconds{1}) /
                                    kCountdownStep)),
            UpgradeView::Line::kCountdown);
        if (!Wait(step)) {
            return false;
        }
    }
    return true;
}

void FirmwareUpload::Announce(const std::string& message) {
    s_.view.ShowStatus(message, UpgradeView::Line::kStep);
    Log(message);
}

void FirmwareUpload::Log(const std::string& message) {
    s_.log.Write(message);
}
