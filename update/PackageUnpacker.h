// Checked unpacking of an update package with libzip. Every entry is looked at before anything is
// written: absolute names, "." / ".." / empty components, backslashes, links, device and other
// special files, encrypted entries, too many entries, too large entries or totals and too high a
// compression ratio (a zip bomb) refuse the whole package. While unpacking, an entry that turns out
// larger than it said or fails its checksum refuses it too, and whatever was written is removed
// again. Files are only ever created below the destination folder, never through a link and never
// over an existing file.
#pragma once

#include <QString>

namespace unpack {

struct Limits {
    int maxEntries = 1000;
    qint64 maxEntrySize = qint64{256} << 20;
    qint64 maxTotalSize = qint64{512} << 20;
    // Uncompressed size over compressed size, checked for entries above ratioFloor bytes.
    qint64 maxRatio = 100;
    qint64 ratioFloor = qint64{1} << 20;
};

enum class Refusal {
    kNone,          // unpacked
    kNotAnArchive,  // missing, unreadable or not a zip archive
    kUnsafeName,    // absolute, "..", ".", empty component, backslash
    kLink,          // a symbolic link entry
    kSpecialFile,   // device, pipe, socket
    kEncrypted,
    kTooManyEntries,
    kTooLarge,     // one entry or the total above its limit
    kRatio,        // compression ratio above its limit
    kCorrupt,      // data that does not match its entry (size, checksum)
    kWriteFailed,  // the destination would not take a file (also a duplicate name)
};

// Unpacks the archive at `zipPath` into the existing folder `destination`.
Refusal UnpackChecked(const QString& zipPath, const QString& destination, const Limits& limits);

// Unix mode a file is created with: 0755 when any execute bit is set in `zipMode`, else 0644.
unsigned FileMode(unsigned zipMode);

}  // namespace unpack
