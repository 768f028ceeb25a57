#include "platform/InstallLocation.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace install_location {

namespace {

const std::array<std::filesystem::path, 6> kSystemFolders = {
    "/usr", "/bin", "/sbin", "/lib", "/opt", "/snap",
};

// True when `path` is `folder` or below it, compared component by component (so /usrlocal is
// not below /usr).
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto [pathIt, folderIt] =
        std::mismatch(path.begin(), path.end(), folder.begin(), folder.end());
    return folderIt == folder.end() || (folderIt->empty() && std::next(folderIt) == folder.end());
}

}  // namespace

std::span<const std::filesystem::path> SystemFolders() {
    return kSystemFolders;
}

bool IsSystemInstall(const std::filesystem::path& executable,
                     std::span<const std::filesystem::path> systemFolders) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(executable, error);
    if (error) {
        resolved = executable.lexically_normal();
    }
    for (const auto& folder : systemFolders) {
        // A system folder may itself be a link (/bin -> usr/bin on a merged system).
        std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
        if (error) {
            real = folder.lexically_normal();
        }
        if (Inside(resolved, real) || Inside(resolved, folder.lexically_normal())) {
            return true;
        }
    }
    return false;
}

std::filesystem::path RunningExecutable() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}

}  // namespace install_location
