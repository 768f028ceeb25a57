/*
 * Checks a whole HEX image before anything is sent. Each line must be a well-formed record with a
 * good checksum and a known type. Each data record must be exactly one frame long, and the first
 * one must match the unit's model when it is known. Only blank lines may follow the end-of-file
 * record. The image is rewound on every exit, so the upload reads it from the top.
 */
#include "firmware/ImageCheck.h"

#include <cctype>
#include <string_view>

#include "firmware/HeadRecord.h"
#include "firmware/UpgradeProtocol.h"
#include "firmware/UpgradeText.h"

namespace upgrade {

namespace {

constexpr int kRecordOverhead = 5;  // byte count, two offset bytes, type, checksum

// Returns -1 for any character that is not a hex digit; the cast keeps tolower defined for bytes
// above 0x7F.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The record's bytes (count, offset, type, data, checksum) when the line is hex digits of the
// length its count declares; empty otherwise.
bool RecordBytes(std::string_view line, std::string& bytes) {
    bytes.clear();
    // Skips the ':' start code, which LineFault has already checked.
    const std::string_view digits = line.substr(1);
    // At least the five overhead bytes (ten digits) in whole pairs are needed, and bytes[0] below
    // depends on it.
    if (digits.size() % 2 != 0 || digits.size() < 2 * kRecordOverhead) {
        return false;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexValue(digits[i]);
        const int low = HexValue(digits[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    // A count of 0x10 needs 16 + 5 = 21 bytes, that is 42 digits after the ':'.
    const auto count = static_cast<std::uint8_t>(bytes[0]);
    return bytes.size() == static_cast<std::size_t>(count + kRecordOverhead);
}

// Every byte, the checksum included, must add up to 0 mod 256: 00 00 00 01 FF sums to 0x100.
bool ChecksumGood(const std::string& bytes) {
    std::uint8_t sum = 0;
    for (const char byte : bytes) {
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(byte));
    }
    return sum == 0;
}

// What is wrong with a line as a record (its form, its length, its checksum); empty when sound.
// `bytes` takes the record's bytes.
std::string LineFault(std::string_view lineText, int line, std::string& bytes) {
    if (lineText.empty() || lineText.front() != CHexFile::kStartCode) {
        // The upload would send such a line as the previous frame once more.
        return Format(text::kImageForeignLine, line);
    }
    if (!RecordBytes(lineText, bytes)) {
        return Format(text::kImageBadRecord, line);
    }
    if (!ChecksumGood(bytes)) {
        return Format(text::kImageBadChecksum, line);
    }
    return {};
}

ImageCheckResult Fault(int line, std::string message) {
    ImageCheckResult result;
    result.line = line;
    result.message = std::move(message);
    return result;
}

}  // namespace

ImageCheckResult CheckImage(CHexFile& image, std::span<const std::uint8_t> unitModel) {
    if (!image.IsOpen()) {
        return Fault(0, text::kImageUnreadable);
    }
    image.Rewind();
    ImageCheckResult result;
    bool ended = false;
    std::string bytes;
    for (int line = 1;; ++line) {
        const bool got = image.ReadLine();
        // A blank line in mid-file returns false without end of file and goes on to be judged as a
        // foreign line.
        if (!got && image.AtEnd()) {
            break;
        }
        const std::string_view text = image.Line();
        // After the end-of-file record, only blank lines are allowed.
        if (ended) {
            if (!text.empty()) {
                image.Rewind();
                return Fault(line, Format(text::kImageAfterEnd, line));
            }
            continue;
        }
        if (std::string fault = LineFault(text, line, bytes); !fault.empty()) {
            image.Rewind();
            return Fault(line, std::move(fault));
        }
        image.ParseRecord();
        const HexRecord& record = image.Record();
        // Record types above kLastKnownRecordType are refused. Types up to it, other than
        // end-of-file and data, are accepted and skipped.
        if (record.recordType > kLastKnownRecordType) {
            image.Rewind();
            return Fault(line,
                         Format(text::kImageBadRecordType, line, unsigned{record.recordType}));
        }
        if (record.recordType == kEndOfFileRecordType) {
            ended = true;
            continue;
        }
        if (record.recordType != kDataRecordType) {
            continue;
        }
        // Each data record must carry exactly one frame, since the upload sends one record per
        // frame.
        if (record.byteCount != kFrameSize) {
            image.Rewind();
            return Fault(line, Format(text::kImageBadDataLength, line, int{record.byteCount}));
        }
        // Only the first data record, the head, is compared with the unit's model, and only when a
        // name is known.
        if (result.dataRecords++ == 0 && !unitModel.empty() &&
            !CheckModelName(unitModel, record).ok) {
            image.Rewind();
            return Fault(line, Format(text::kImageWrongModel, line, NameText(unitModel).c_str()));
        }
    }
    image.Rewind();
    if (!ended) {
        return Fault(0, text::kImageNoEnd);
    }
    if (result.dataRecords < 2) {
        return Fault(0, text::kImageTooFewFrames);
    }
    result.ok = true;
    // The count shown is every ':' line found by Open, blank or trailing lines excluded.
    result.message = Format(text::kImageChecked, image.RecordCount(), result.dataRecords);
    return result;
}

}  // namespace upgrade
