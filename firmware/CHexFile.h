// The firmware image reader: an Intel HEX text file handed out one line and one record at a time.
// It applies no addresses and enforces no checksum: the upload uses the data records' payloads in
// file order, and the whole-image check (ImageCheck.h) judges the file before any of it is sent.
//
// Lines are read as bytes, at most 511 characters each; a longer physical line goes on as the next
// line. LF ends a line, CR LF too; a lone CR is dropped and the byte after it taken as it is.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

struct HexRecord {
    uint8_t byteCount;
    uint16_t loadOffset;
    uint8_t recordType;
    uint8_t checksum;
    std::array<uint8_t, 255> data;
};

class CHexFile {
  public:
    static constexpr int kLineBufferSize = 512;
    static constexpr int kMaxLineLength = kLineBufferSize - 1;

    // Character positions of a record line.
    static constexpr char kStartCode = ':';
    static constexpr int kByteCountPos = 1;
    static constexpr int kLoadOffsetPos = 3;
    static constexpr int kRecordTypePos = 7;
    static constexpr int kDataPos = 9;
    static constexpr int kByteDigits = 2;
    static constexpr int kOffsetDigits = 4;
    static constexpr int kChecksumDigits = 2;  // the line's last two characters

    CHexFile() = default;
    ~CHexFile();
    CHexFile(const CHexFile&) = delete;
    CHexFile& operator=(const CHexFile&) = delete;

    void SetPath(const std::filesystem::path& path);
    const std::filesystem::path& Path() const { return path_; }
    // Fails when already open or when the file cannot be read; counts the records on success.
    bool Open();
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // True once a read has met the end of the file (or the reader is closed).
    bool AtEnd() const;
    void Rewind();
    // The next line, without its line end. True when it holds at least one character.
    bool ReadLine();
    // Parses the current line into the record; false (record cleared) when it is not a record.
    bool ParseRecord();

    std::string_view Line() const;
    int RecordCount() const { return recordCount_; }
    const HexRecord& Record() const { return record_; }

  private:
    int CountRecords();
    void Append(int byte);
    // A field of `digits` characters from `position`, converted like strtoul in base 16; characters
    // outside the line buffer read as zero bytes.
    unsigned long Field(int position, int digits) const;

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::array<char, kLineBufferSize> line_{};
    int lineLength_ = 0;
    int recordCount_ = 0;
    HexRecord record_{};
};
