// Firmware images for tests, built in the test: HEX record lines with correct checksums, a head
// record naming a model, and numbered data frames whose bytes show where they came from.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace heximage {

using Frame = std::array<std::uint8_t, 32>;

// ":" count, offset, type, data, checksum; upper-case hex, no line end.
inline std::string Record(std::uint8_t type, std::uint16_t offset,
                          const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                    static_cast<std::uint8_t>(offset >> 8),
                                    static_cast<std::uint8_t>(offset & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    bytes.push_back(static_cast<std::uint8_t>(0x100 - sum));
    std::string line = ":";
    char hex[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

inline std::string EndOfFile() {
    return ":00000001FF";
}
inline std::string ExtendedAddress() {
    return ":020000040800F2";
}

// Head frame: bytes 0-3 opaque, byte 4 the package kind, 10-22 the model padded with 0x00.
inline Frame Head(const std::string& model, std::uint8_t packageKind = 3) {
    Frame frame{0xA5, 0x5A, 0x01, 0x02, packageKind, 0x11, 0x22, 0x33, 0x44, 0x55};
    for (std::size_t i = 0; i < model.size() && i < 13; ++i) {
        frame[10 + i] = static_cast<std::uint8_t>(model[i]);
    }
    for (std::size_t i = 23; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(0xC0 + i);
    }
    return frame;
}

// Data frame number n (from 1): its number in the first two bytes, then a pattern.
inline Frame Numbered(int n) {
    Frame frame{};
    frame[0] = static_cast<std::uint8_t>(n >> 8);
    frame[1] = static_cast<std::uint8_t>(n & 0xFF);
    for (std::size_t i = 2; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(n * 7 + i);
    }
    return frame;
}

struct Image {
    std::vector<std::string> lines;
    std::vector<Frame> frames;  // the data records, in order
    std::string Text(const char* lineEnd = "\r\n") const {
        std::string text;
        for (const auto& line : lines) {
            text += line + lineEnd;
        }
        return text;
    }
};

// An extended-address record, the head, `dataRecords - 1` numbered frames and the end record.
inline Image Make(int dataRecords, const std::string& model = "ZR5PA",
                  std::uint8_t packageKind = 3) {
    Image image;
    image.lines.push_back(ExtendedAddress());
    for (int n = 0; n < dataRecords; ++n) {
        const Frame frame = n == 0 ? Head(model, packageKind) : Numbered(n);
        image.frames.push_back(frame);
        image.lines.push_back(Record(0x00, static_cast<std::uint16_t>(n * 32),
                                     std::vector<std::uint8_t>(frame.begin(), frame.end())));
    }
    image.lines.push_back(EndOfFile());
    return image;
}

inline void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh directory for one test's files.
inline std::filesystem::path TempDir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vantorix-fw-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace heximage
