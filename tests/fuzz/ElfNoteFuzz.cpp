// Fuzz target: an executable file as any bytes, through the version note reader the self-update
// uses on its own program and on the one inside a package.
#include <cstdlib>

#include "fuzz/MemoryFile.h"
#include "platform/ElfVersionNote.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile& file = *new MemoryFile("elf-note");  // lives until the process ends
    file.Write(std::span(data, size));
    const elfnote::VersionNote note = elfnote::ReadVersionNote(file.Path());
    // Parts are only ever filled together with a version.
    if (note.state != elfnote::NoteState::kVersion && note.parts != decltype(note.parts){}) {
        std::abort();
    }
    return 0;
}
