#include "firmware/FirmwareUpload.h"

#include <algorithm>

#include "firmware/HeadRecord.h"
#include "firmware/ImageCheck.h"
#include "firmware/UpgradeText.h"

using namespace upgrade;

bool DoUpgrade(UpgradeSession& session) {
    return FirmwareUpload(session).Run();
}

bool FirmwareUpload::Run() {
    const bool ok = Procedure();
    s_.image.Close();
    s_.log.Close();
    return ok;
}

bool FirmwareUpload::Procedure() {
    s_.log.Open();
    Log(text::kLogStart);
    Log(text::kLogImagePath + s_.image.Path().string());
    const ImageCheckResult check = CheckImage(s_.image, s_.unitModel);
    if (!check.ok) {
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
    WriteBootControl(kBootJump);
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
    if (Stopped()) {
        return false;
    }
    WriteFrameHalf(0);
    if (!Wait(kBetweenHeadHalves)) {
        return false;
    }
    WriteFrameHalf(1);
    if (!WaitCountingDown(kAfterFirstFrame)) {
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
    if (Stopped()) {
        return false;
    }
    WriteFrameHalf(0);
    if (!Wait(kBetweenSecondHalves)) {
        return false;
    }
    WriteFrameHalf(1);
    if (!Wait(kAfterSecondFrame)) {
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
        Show(Format(text::kProgress, double{progress}));
        s_.view.ShowProgress(progress);
        if (Stopped()) {
            return false;
        }
        WriteFrameHalf(0);
        if (!Wait(kStreamYield)) {
            return false;
        }
        WriteFrameHalf(1);
        if (!Wait(kStreamYield)) {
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
    WriteBootControl(kBootLeave);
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

void FirmwareUpload::WriteBootControl(std::uint8_t argument) {
    const std::uint8_t data[] = {argument};
    s_.channel.I2CWrite(kCmdBootControl, kAddressByte, kBootControlWriteLength, data);
}

void FirmwareUpload::Read(std::uint8_t command, int length) {
    // Cleared first: a read that fails leaves zeros, never the previous reply.
    reply_.fill(0);
    s_.channel.I2CWriteRead(command, kAddressByte, kCommandWriteLength, nullptr, length,
                            reply_.data());
}

void FirmwareUpload::WriteFrameHalf(int half) {
    s_.channel.I2CBlockWrite(kCmdFrameHalf, kAddressByte, kFrameHalfSize,
                             frame_.data() + half * kFrameHalfSize);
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
    if (!stopLogged_) {
        stopLogged_ = true;
        Log(text::kStopped);
    }
    return true;
}

bool FirmwareUpload::Wait(std::chrono::milliseconds duration) {
    return s_.channel.pacer().Pause(duration, s_.stop) || !Stopped();
}

bool FirmwareUpload::WaitCountingDown(std::chrono::milliseconds duration) {
    for (auto left = duration; left.count() > 0; left -= kCountdownStep) {
        const auto step = std::min(left, kCountdownStep);
        Show(Format(text::kWaitingForUnit,
                    static_cast<int>((left + kCountdownStep - std::chrono::milliseconds{1}) /
                                     kCountdownStep)));
        if (!Wait(step)) {
            return false;
        }
    }
    return true;
}

void FirmwareUpload::Announce(const std::string& message) {
    Show(message);
    Log(message);
}

void FirmwareUpload::Log(const std::string& message) {
    s_.log.Write(message);
}

void FirmwareUpload::Show(const std::string& message) {
    s_.view.ShowStatus(message);
}
