// An input held in an anonymous in-memory file, reachable through a path for the readers that
// open files by name (/proc/self/fd/<n>). One file serves every input of a run: each Write
// replaces its whole content, so no input leaves anything on disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

class MemoryFile {
  public:
    explicit MemoryFile(const char* name)
        : fd_(::memfd_create(name, MFD_CLOEXEC)), path_("/proc/self/fd/" + std::to_string(fd_)) {
        if (fd_ < 0) {
            std::abort();  // nothing can be fuzzed without it
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void Write(std::span<const std::uint8_t> bytes) {
        if (::ftruncate(fd_, 0) != 0 ||
            ::pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            std::abort();
        }
    }
    const std::string& Path() const { return path_; }

  private:
    int fd_;
    std::string path_;
};
