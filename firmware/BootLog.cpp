/*
 * Keeps a plain-file log of an upload: Open truncates the file in binary mode, Write adds one
 * stamped, CR LF terminated line and flushes it, and Close, also run by the destructor, releases
 * the handle.
 */
#include "firmware/BootLog.h"

#include <array>
#include <ctime>

namespace {

constexpr const char* kTimeFormat = "[%Y-%m-%d %H:%M:%S] ";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

BootLog::~BootLog() {
    Close();
}

bool BootLog::Open() {
    // Any earlier handle is closed first, so calling Open again starts a fresh, empty log.
    Close();
    file_ = std::fopen(path_.c_str(), "wb");
    return file_ != nullptr;
}

void BootLog::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void BootLog::Write(std::string_view message) {
    if (file_ == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> stamp{};
    // With a four-digit year the stamp takes 22 characters; if it ever fails to fit, strftime
    // returns 0 and the line is written without a stamp.
    const std::size_t stampLength = std::strftime(stamp.data(), stamp.size(), kTimeFormat, &local);
    std::fwrite(stamp.data(), 1, stampLength, file_);
    std::fwrite(message.data(), 1, message.size(), file_);
    std::fwrite(kLineEnd.data(), 1, kLineEnd.size(), file_);
    std::fflush(file_);
}
