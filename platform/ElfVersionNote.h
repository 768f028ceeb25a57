// The program's version as an ELF note, so that a release can be told apart from another without
// running it and with any ELF tool (`readelf -n` shows it):
//   section ".note.vantorix.version", owner "VANTORIX", type 1,
//   descriptor of 8 bytes: major, minor, build, revision as little-endian 16-bit values.
// The build stamps it (vantorix_stamp_version in platform/CMakeLists.txt); this reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace elfnote {

inline constexpr char kSectionName[] = ".note.vantorix.version";
inline constexpr char kOwner[] = "VANTORIX";
inline constexpr std::uint32_t kTypeVersion = 1;
inline constexpr std::size_t kDescriptorSize = 8;  // four 16-bit parts

enum class NoteState {
    kNoNote,        // not an ELF file, unreadable, or no version note in it
    kNoDescriptor,  // the note is there but carries no 8-byte version
    kVersion,       // parts holds the version
};

struct VersionNote {
    NoteState state = NoteState::kNoNote;
    std::array<std::uint16_t, 4> parts{};  // major, minor, build, revision
};

// Reads the version note of the file at `path` without running it.
VersionNote ReadVersionNote(const std::string& path);

}  // namespace elfnote
