/*
 * Reads the version note from an ELF file without running it: ReadVersionNote opens the file
 * read-only, lets libelf walk its sections and passes each SHT_NOTE section to FindInSection,
 * which scans the notes in every data block of that section. The first note of type kTypeVersion
 * and owner kOwner decides the result, whether or not its descriptor has the expected size.
 */
#include "platform/ElfVersionNote.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace elfnote {
namespace {

struct FdCloser {
    void operator()(const int* fd) const {
        ::close(*fd);
        delete fd;
    }
};
struct ElfEnder {
    void operator()(Elf* elf) const { elf_end(elf); }
};

bool IsOwner(const Elf_Data* data, std::size_t nameOffset, const GElf_Nhdr& header) {
    // n_namesz counts the terminating NUL, as sizeof kOwner does, so the owner must match exactly,
    // not just as a prefix.
    return header.n_namesz == sizeof kOwner &&
           std::memcmp(static_cast<const char*>(data->d_buf) + nameOffset, kOwner, sizeof kOwner) ==
               0;
}

std::uint16_t LittleEndian16(const unsigned char* bytes) {
    // For the bytes 0x02 0x01 this yields 0x0102, that is 258.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Looks through one note section; true when it holds our note (state and parts then set).
bool FindInSection(Elf_Scn* section, VersionNote& note) {
    Elf_Data* data = nullptr;
    while ((data = elf_getdata(section, data)) != nullptr) {
        GElf_Nhdr header;
        std::size_t nameOffset = 0;
        std::size_t descOffset = 0;
        std::size_t offset = 0;
        // gelf_getnote returns the offset of the next note, and 0 at the end of the data or on a
        // malformed note.
        while ((offset = gelf_getnote(data, offset, &header, &nameOffset, &descOffset)) > 0) {
            if (header.n_type != kTypeVersion || !IsOwner(data, nameOffset, header)) {
                continue;
            }
            if (header.n_descsz != kDescriptorSize) {
                note.state = NoteState::kNoDescriptor;
                return true;
            }
            const auto* desc = static_cast<const unsigned char*>(data->d_buf) + descOffset;
            for (std::size_t i = 0; i < note.parts.size(); ++i) {
                note.parts[i] = LittleEndian16(desc + 2 * i);
            }
            note.state = NoteState::kVersion;
            return true;
        }
    }
    return false;
}

}  // namespace

VersionNote ReadVersionNote(const std::string& path) {
    VersionNote note;
    // libelf needs elf_version before any other call; every failure below returns kNoNote.
    if (elf_version(EV_CURRENT) == EV_NONE) {
        return note;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return note;
    }
    std::unique_ptr<const int, FdCloser> fdGuard(new int(fd));
    std::unique_ptr<Elf, ElfEnder> elf(elf_begin(fd, ELF_C_READ, nullptr));
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF) {
        return note;
    }
    Elf_Scn* section = nullptr;
    while ((section = elf_nextscn(elf.get(), section)) != nullptr) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) != nullptr && header.sh_type == SHT_NOTE &&
            FindInSection(section, note)) {
            return note;
        }
    }
    return note;
}

}  // namespace elfnote
