// The image's head record, the first data record: its package kind and the model name it is built
// for, and the comparison of that name with the name the unit reports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "firmware/CHexFile.h"

namespace upgrade {

struct ModelCheckResult {
    bool ok = false;
    std::string nameAnnouncement;  // the unit's name and its counted length
    std::string failure;           // the message that fails the upload, empty when ok
};

// Counts the unit's name bytes that are digits, letters, '_' or '-' (k), then compares the head's
// 13-byte model field with the last 13 of the first k name bytes, or with all k bytes followed by
// 0x00 padding when k is 13 or less. The first difference decides.
ModelCheckResult CheckModelName(std::span<const std::uint8_t> unitName, const HexRecord& head);

// The package announcement for head byte 4, or nothing for a kind not announced.
std::optional<std::string> PackageAnnouncement(const HexRecord& head);

// The unit's name bytes as text: each byte one character (Latin-1), in UTF-8.
std::string NameText(std::span<const std::uint8_t> name);

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace upgrade
