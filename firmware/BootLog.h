// "BootLog.txt": the record of the last firmware upload. Each upload empties it; every line is the
// local time as "[%Y-%m-%d %H:%M:%S] ", the message (UTF-8) and CR LF, flushed at once so that a
// crash or a pulled plug leaves every line written so far.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

class BootLog {
  public:
    static constexpr const char* kFileName = "BootLog.txt";  // in the current directory

    explicit BootLog(std::filesystem::path path = kFileName) : path_(std::move(path)) {}
    ~BootLog();
    BootLog(const BootLog&) = delete;
    BootLog& operator=(const BootLog&) = delete;

    // Creates the file or empties it. False when it cannot be written; lines are then skipped.
    bool Open();
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // One line; nothing when the log is not open.
    void Write(std::string_view message);

  private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};
