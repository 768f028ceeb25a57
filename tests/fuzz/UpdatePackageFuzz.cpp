// Fuzz target: a downloaded update package as any bytes, through the checked unpacker, as the
// self-update meets it once the signature held. Whatever the bytes, nothing may be written outside
// the destination folder, nothing but plain files and folders inside it, and a refused package
// leaves the destination as empty as it was. (The signature check has a target of its own,
// PackageSignatureFuzz.cpp: its key handling costs a hundred times more than an unpacking.)
#include <sys/stat.h>

#include <QFile>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fuzz/MemoryFile.h"
#include "update/PackageUnpacker.h"

namespace {

namespace fs = std::filesystem;

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Limits small enough that a bomb is cut short quickly, with the ratio check in reach.
unpack::Limits SmallLimits() {
    unpack::Limits limits;
    limits.maxEntries = 64;
    limits.maxEntrySize = qint64{1} << 20;
    limits.maxTotalSize = qint64{2} << 20;
    limits.maxRatio = 50;
    limits.ratioFloor = 4096;
    return limits;
}

// A folder of its own: the destination inside it, nothing else beside it.
struct Sandbox {
    fs::path root;
    fs::path destination;

    Sandbox() {
        // In memory where the system offers it: each input creates and removes its files.
        const fs::path memory = "/dev/shm";
        std::error_code error;
        const fs::path base = fs::is_directory(memory, error) ? memory : fs::temp_directory_path();
        std::string pattern = (base / "update-package-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        destination = root / "destination";
        Check(fs::create_directory(destination));
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // What the unpacker left: only the destination beside it, only plain files and folders in it.
    // Returns how many things the destination holds.
    int Inspect() const {
        for (const auto& entry : fs::directory_iterator(root)) {
            Check(entry.path() == destination);
        }
        int things = 0;
        for (const auto& entry : fs::recursive_directory_iterator(destination)) {
            const fs::file_status status = entry.symlink_status();
            Check(fs::is_regular_file(status) || fs::is_directory(status));
            if (fs::is_regular_file(status)) {
                const auto mode = static_cast<unsigned>(status.permissions()) & 07777;
                Check(mode == (0644 & ~Umask()) || mode == (0755 & ~Umask()));
            }
            ++things;
        }
        return things;
    }

    void Empty() const {
        for (const auto& entry : fs::directory_iterator(destination)) {
            fs::remove_all(entry.path());
        }
    }

    static unsigned Umask() {
        static const unsigned mask = [] {
            const mode_t old = ::umask(0);
            ::umask(old);
            return static_cast<unsigned>(old);
        }();
        return mask;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile& file = *new MemoryFile("update-package");  // lives until the process ends
    static const Sandbox sandbox;                                 // removed again when the run ends
    file.Write(std::span(data, size));
    const QString package = QFile::decodeName(file.Path().c_str());

    const unpack::Refusal refusal = unpack::UnpackChecked(
        package, QString::fromStdString(sandbox.destination.string()), SmallLimits());
    const int left = sandbox.Inspect();
    Check(refusal == unpack::Refusal::kNone || left == 0);
    sandbox.Empty();
    return 0;
}
