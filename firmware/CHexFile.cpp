/*
 * Reads an Intel HEX file as text, one line at a time, into a fixed buffer. Open counts the record
 * lines in a first pass and leaves the file at its start. ReadLine fills the buffer and
 * ParseRecord turns it into a HexRecord. Line and Record expose that state until the next read.
 * Close resets every field, so a reader can be reopened on the same or another path.
 */
#include "firmware/CHexFile.h"

#include <cstdlib>

namespace {

constexpr int kLf = '\n';
constexpr int kCr = '\r';

}  // namespace

CHexFile::~CHexFile() {
    Close();
}

void CHexFile::SetPath(const std::filesystem::path& path) {
    path_ = path;
}

bool CHexFile::Open() {
    // Open never reopens over an existing handle: a caller must Close first.
    if (file_ != nullptr || path_.empty()) {
        return false;
    }
    file_ = std::fopen(path_.c_str(), "rb");
    if (file_ == nullptr) {
        return false;
    }
    recordCount_ = CountRecords();
    return true;
}

void CHexFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // The line, its length, the count and the record are all cleared, so a closed reader reports
    // nothing left over from its last file.
    line_.fill(0);
    lineLength_ = 0;
    recordCount_ = 0;
    record_ = HexRecord{};
}

void CHexFile::Rewind() {
    if (file_ != nullptr) {
        std::rewind(file_);
    }
}

int CHexFile::CountRecords() {
    // Every line start (the file's first byte, each byte after an LF) that holds ':' is a record.
    Rewind();
    int count = 0;
    bool lineStart = true;
    // Only LF starts a new line here, so for "AB\n:00\r\n:FF" the count is 2, while a ':' after a
    // lone CR is not counted.
    for (int byte = std::getc(file_); byte != EOF; byte = std::getc(file_)) {
        if (lineStart && byte == kStartCode) {
            ++count;
        }
        lineStart = byte == kLf;
    }
    Rewind();
    return count;
}

void CHexFile::Append(int byte) {
    // No bound check here: ReadLine stops at 511 characters before appending, so the index stays
    // within the buffer and the last byte stays zero.
    line_[static_cast<std::size_t>(lineLength_++)] = static_cast<char>(byte);
}

bool CHexFile::ReadLine() {
    // Cleared before the file check, so a failed read leaves an empty line for Line and
    // ParseRecord.
    line_.fill(0);
    lineLength_ = 0;
    if (file_ == nullptr) {
        return false;
    }
    for (int byte = std::getc(file_); byte != EOF; byte = std::getc(file_)) {
        if (byte == kCr) {
            const int next = std::getc(file_);
            if (next == kLf) {
                break;
            }
            // A lone CR is dropped and the next byte taken as it is, even another CR; a CR at the
            // very end of the file stays.
            if (next != EOF) {
                byte = next;
            }
        } else if (byte == kLf) {
            break;
        }
        if (lineLength_ == kMaxLineLength) {
            break;  // this byte is lost; the rest of the physical line is the next line
        }
        Append(byte);
    }
    // A blank line also returns false even though the file goes on; AtEnd tells the two cases
    // apart.
    return lineLength_ > 0;
}

unsigned long CHexFile::Field(int position, int digits) const {
    // Room for the widest field (four digits) plus a terminator; strtoul stops at the first
    // non-hex character, so "1G" reads as 1 and a missing digit ends the field early.
    char copy[kOffsetDigits + 1] = {};
    for (int i = 0; i < digits; ++i) {
        const int at = position + i;
        copy[i] = (at >= 0 && at < kLineBufferSize) ? line_[static_cast<std::size_t>(at)] : '\0';
    }
    return std::strtoul(copy, nullptr, 16);
}

bool CHexFile::ParseRecord() {
    record_ = HexRecord{};
    // A rejected line leaves the cleared record: type 0, count 0, no data.
    if (lineLength_ == 0 || line_[0] != kStartCode) {
        return false;
    }
    record_.byteCount = static_cast<uint8_t>(Field(kByteCountPos, kByteDigits));
    record_.loadOffset = static_cast<uint16_t>(Field(kLoadOffsetPos, kOffsetDigits));
    record_.recordType = static_cast<uint8_t>(Field(kRecordTypePos, kByteDigits));
    // The checksum is always the last two characters, whatever the count says; for ":00000001FF"
    // (length 11) it is read from position 9, "FF".
    record_.checksum = static_cast<uint8_t>(Field(lineLength_ - kChecksumDigits, kChecksumDigits));
    // For a count of 0x10 the data fields lie at positions 9 to 39; a count larger than the line
    // supplies reads the missing fields as 0.
    for (int i = 0; i < record_.byteCount; ++i) {
        record_.data[static_cast<std::size_t>(i)] =
            static_cast<uint8_t>(Field(kDataPos + kByteDigits * i, kByteDigits));
    }
    return true;
}

bool CHexFile::AtEnd() const {
    // feof turns true only after a read has met the end, so reading a last line that ends in LF
    // still leaves this false until the next read.
    return file_ == nullptr || std::feof(file_) != 0;
}

std::string_view CHexFile::Line() const {
    // The view points into the reader's buffer and changes with the next ReadLine or Close.
    return {line_.data(), static_cast<std::size_t>(lineLength_)};
}
