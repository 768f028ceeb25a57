/*
 * Unpacks in two passes. Survey stats every entry, checks its type, name and sizes, and collects
 * Entry records before anything is written. Then Writer creates folders and files below the
 * destination and records each path it made. Copy checks the bytes actually read against the
 * declared size and the limits, since header sizes can lie. Any refusal returns early, and
 * Writer's destructor removes what was created; only Keep, after the last entry, keeps it.
 */
#include "update/PackageUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <QStringList>
#include <memory>
#include <vector>

#include "update/UpdatePlaces.h"

namespace unpack {
namespace {

constexpr unsigned kExecutableMode = 0755;
constexpr unsigned kPlainMode = 0644;
constexpr unsigned kFolderMode = 0755;
constexpr unsigned kAnyExecute = 0111;
// For example, attributes 0x81ED0000 shifted give 0x81ED, which is a regular file with mode 0755.
constexpr int kUnixModeShift = 16;  // a Unix mode sits in the high half of the attributes
constexpr qint64 kChunk = 64 * 1024;

struct ArchiveClose {
    // zip_discard rather than zip_close, since the archive is read-only and nothing is written
    // back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct Entry {
    zip_uint64_t index = 0;
    QByteArray name;  // as stored, relative, '/'-separated
    bool folder = false;
    unsigned mode = 0;
    qint64 size = 0;
};

// A folder's trailing slash is dropped first, so "a/b/" is checked as "a/b". Names such as "a//b",
// "./x", "../x" and "a\\b" are refused.
Refusal CheckName(const QByteArray& name, bool folder) {
    QByteArray path = name;
    if (folder) {
        path.chop(1);
    }
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\')) {
        return Refusal::kUnsafeName;
    }
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == "." || part == "..") {
            return Refusal::kUnsafeName;
        }
    }
    return Refusal::kNone;
}

Refusal CheckType(zip_t* archive, zip_uint64_t index, Entry& entry) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return Refusal::kCorrupt;
    }
    // Without Unix attributes mode stays 0, and FileMode later gives such files 0644.
    if (system != ZIP_OPSYS_UNIX) {
        return Refusal::kNone;  // no links or devices outside Unix attributes
    }
    entry.mode = attributes >> kUnixModeShift;
    switch (entry.mode & S_IFMT) {
        case 0:
        case S_IFREG:
            return Refusal::kNone;
        case S_IFDIR:
            entry.folder = true;
            return Refusal::kNone;
        case S_IFLNK:
            return Refusal::kLink;
        default:
            return Refusal::kSpecialFile;
    }
}

Refusal CheckSizes(const zip_stat_t& st, const Limits& limits, qint64& total) {
    const auto size = static_cast<qint64>(st.size);
    const auto packed = static_cast<qint64>(st.comp_size);
    // The limit is compared in unsigned form, so a huge size cannot pass by wrapping negative.
    if (st.size > static_cast<zip_uint64_t>(limits.maxEntrySize)) {
        return Refusal::kTooLarge;
    }
    total += size;
    if (total > limits.maxTotalSize) {
        return Refusal::kTooLarge;
    }
    // With integer division, a 2 MiB entry packed into 10 KiB gives 204, above 100, which is
    // kRatio. Entries of 1 MiB or less are never ratio-checked.
    if (size > limits.ratioFloor && (packed == 0 || size / packed > limits.maxRatio)) {
        return Refusal::kRatio;
    }
    return Refusal::kNone;
}

Refusal Survey(zip_t* archive, const Limits& limits, std::vector<Entry>& entries) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) {
        return Refusal::kNotAnArchive;
    }
    // Too many entries is refused before any entry is read.
    if (count > limits.maxEntries) {
        return Refusal::kTooManyEntries;
    }
    qint64 total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        // The name and both sizes must be present, or the entry counts as corrupt.
        if (zip_stat_index(archive, i, 0, &st) != 0 || (st.valid & needed) != needed) {
            return Refusal::kCorrupt;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            return Refusal::kEncrypted;
        }
        Entry entry{i, QByteArray(st.name), false, 0, static_cast<qint64>(st.size)};
        Refusal r = CheckType(archive, i, entry);
        // A folder is recognised either by its Unix type or by a trailing slash.
        entry.folder = entry.folder || entry.name.endsWith('/');
        if (r == Refusal::kNone) {
            r = CheckName(entry.name, entry.name.endsWith('/'));
        }
        if (r == Refusal::kNone) {
            r = CheckSizes(st, limits, total);
        }
        if (r != Refusal::kNone) {
            return r;
        }
        if (entry.name.endsWith('/')) {
            // The slash is dropped so MakeFolders receives plain components.
            entry.name.chop(1);
        }
        entries.push_back(std::move(entry));
    }
    return Refusal::kNone;
}

// Creates files and folders below one destination and removes them again on failure.
class Writer {
  public:
    // The root is kept in the local 8-bit encoding the POSIX calls take.
    explicit Writer(const QString& destination) : root_(QFile::encodeName(destination)) {}
    ~Writer() {
        if (!kept_) {
            // Reverse order removes files before the folders that hold them. Folders that already
            // existed are never recorded, so they are never removed.
            for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
                ::remove(it->constData());
            }
        }
    }
    void Keep() { kept_ = true; }

    bool MakeFolders(const QByteArray& relative) {
        QByteArray path = root_;
        for (const QByteArray& part : relative.split('/')) {
            path += '/' + part;
            struct stat st;
            // lstat, not stat: a link at a path component is not a folder and refuses, so it is
            // never followed. Folders that already exist are reused.
            if (::lstat(path.constData(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    return false;
                }
                continue;
            }
            if (::mkdir(path.constData(), kFolderMode) != 0) {
                return false;
            }
            created_.push_back(path);
        }
        return true;
    }

    Refusal WriteFile(zip_t* archive, const Entry& entry, qint64& totalWritten,
                      const Limits& limits) {
        const qsizetype slash = entry.name.lastIndexOf('/');
        if (slash >= 0 && !MakeFolders(entry.name.left(slash))) {
            return Refusal::kWriteFailed;
        }
        std::unique_ptr<zip_file_t, EntryClose> in(zip_fopen_index(archive, entry.index, 0));
        if (!in) {
            return Refusal::kCorrupt;
        }
        const QByteArray path = root_ + '/' + entry.name;
        // The executable at the package root always gets 0755, whatever the archive says.
        const bool atRoot = slash < 0 && entry.name == updateplaces::kExecutableName;
        const mode_t mode = atRoot ? kExecutableMode : FileMode(entry.mode);
        // O_EXCL refuses an existing file, which includes a duplicate name in the archive.
        // O_NOFOLLOW refuses a link as the last component.
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            return Refusal::kWriteFailed;
        }
        // The path is recorded before the copy, so a partly written file is removed too.
        created_.push_back(path);
        const Refusal r = Copy(in.get(), fd, entry.size, totalWritten, limits);
        const bool closed = ::close(fd) == 0;
        // A copy refusal takes precedence over a failed close.
        return r != Refusal::kNone ? r : closed ? Refusal::kNone : Refusal::kWriteFailed;
    }

  private:
    // The data may not run past the size its entry declared, nor past the limits.
    static Refusal Copy(zip_file_t* in, int fd, qint64 declared, qint64& totalWritten,
                        const Limits& limits) {
        std::vector<char> buffer(kChunk);
        qint64 written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
            if (n < 0) {
                return Refusal::kCorrupt;
            }
            if (n == 0) {
                // The data must match the declared size exactly; data that ends early is corrupt.
                return written == declared ? Refusal::kNone : Refusal::kCorrupt;
            }
            written += n;
            totalWritten += n;
            if (written > declared) {
                return Refusal::kCorrupt;
            }
            // The limits are checked again against the bytes actually read.
            if (written > limits.maxEntrySize || totalWritten > limits.maxTotalSize) {
                return Refusal::kTooLarge;
            }
            // Loops over partial writes until the whole chunk is out.
            for (zip_int64_t done = 0; done < n;) {
                const ssize_t w = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
                if (w <= 0) {
                    return Refusal::kWriteFailed;
                }
                done += w;
            }
        }
    }

    QByteArray root_;
    std::vector<QByteArray> created_;
    bool kept_ = false;
};

}  // namespace

// For example, 0744 carries owner execute and becomes 0755, 0640 becomes 0644, and setuid and
// sticky bits are dropped.
unsigned FileMode(unsigned zipMode) {
    return (zipMode & kAnyExecute) != 0 ? kExecutableMode : kPlainMode;
}

Refusal UnpackChecked(const QString& zipPath, const QString& destination, const Limits& limits) {
    int error = 0;
    // No ZIP_CHECKCONS: common tools write data descriptors it rejects; every entry is checked
    // here instead, and its data against its checksum while reading.
    std::unique_ptr<zip_t, ArchiveClose> archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error));
    if (!archive) {
        return Refusal::kNotAnArchive;
    }
    std::vector<Entry> entries;
    if (const Refusal r = Survey(archive.get(), limits, entries); r != Refusal::kNone) {
        return r;
    }
    // The Writer is made only after Survey has passed. Any return below lets its destructor undo
    // the writes.
    Writer writer(destination);
    qint64 totalWritten = 0;
    for (const Entry& entry : entries) {
        const Refusal r =
            entry.folder ? (writer.MakeFolders(entry.name) ? Refusal::kNone : Refusal::kWriteFailed)
                         : writer.WriteFile(archive.get(), entry, totalWritten, limits);
        if (r != Refusal::kNone) {
            return r;
        }
    }
    writer.Keep();
    return Refusal::kNone;
}

}  // namespace unpack
