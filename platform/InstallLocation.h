// Where the running program lives, as far as replacing it goes. A program installed into a folder
// of the system (by the package manager, or by an administrator's `cmake --install`) gets its
// updates from there: a user's program must not try to write over it. The self-update asks here
// before it offers a download.
#pragma once

#include <filesystem>
#include <span>

namespace install_location {

// Folders that belong to the system: /usr (with /usr/local), /bin, /sbin, /lib, /opt, /snap.
std::span<const std::filesystem::path> SystemFolders();

// True when `executable`, with its symbolic links followed, lies inside one of `systemFolders`.
// A path that cannot be resolved is judged as written.
bool IsSystemInstall(const std::filesystem::path& executable,
                     std::span<const std::filesystem::path> systemFolders = SystemFolders());

// The running program's own executable, empty when the system does not say.
std::filesystem::path RunningExecutable();

}  // namespace install_location
