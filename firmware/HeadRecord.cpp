/*
 * Formats printf-style text, turns a unit's name bytes into UTF-8, and checks the head data record
 * against the unit: the model-name comparison and the package kind lookup both read fixed offsets
 * of the head record's data.
 */
#include "firmware/HeadRecord.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "firmware/UpgradeProtocol.h"
#include "firmware/UpgradeText.h"

namespace upgrade {

namespace {

// The characters counted as part of a model name: ASCII digits, letters, '_' and '-'.
bool NameCharacter(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == '_' || byte == '-';
}

std::uint8_t HeadNameByte(const HexRecord& head, int i) {
    return head.data[static_cast<std::size_t>(kHeadModelOffset + i)];
}

}  // namespace

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures and uses a copy, because vsnprintf consumes the va_list it is
    // given.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative length (a formatting error) gives an empty string.
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) {
        // size + 1 lets vsnprintf put its terminator on the string's own terminating character.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

std::string NameText(std::span<const std::uint8_t> name) {
    std::string text;
    for (const std::uint8_t byte : name) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            // Bytes from 0x80 up become two UTF-8 bytes: 0xE9 becomes C3 A9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

ModelCheckResult CheckModelName(std::span<const std::uint8_t> unitName, const HexRecord& head) {
    // The count wraps past 255, so 300 name characters give k = 44.
    std::uint8_t k = 0;  // an 8-bit count, as the unit's tools keep it
    for (const std::uint8_t byte : unitName) {
        k = static_cast<std::uint8_t>(k + (NameCharacter(byte) ? 1 : 0));
    }
    ModelCheckResult result;
    // The announcement is built before the comparison, so it is there whether the check passes or
    // fails.
    result.nameAnnouncement = NameText(unitName) + Format(text::kModelLength, int{k});
    // The name bytes compared; none may lie past the name the unit sent.
    const auto unitByte = [&](int i) -> int {
        return i >= 0 && i < static_cast<int>(unitName.size())
                   ? unitName[static_cast<std::size_t>(i)]
                   : -1;
    };
    // With k = 16, head bytes 0 to 12 are compared with unit bytes 3 to 15; these positions are in
    // the raw name, not among the counted characters only.
    if (k > kHeadModelLength) {
        for (int i = 0; i < kHeadModelLength; ++i) {
            if (HeadNameByte(head, i) != unitByte(k - kHeadModelLength + i)) {
                result.failure = text::kModelMismatch;
                return result;
            }
        }
    } else {
        // With k = 5, head bytes 0 to 4 must equal unit bytes 0 to 4 and head bytes 5 to 12 must
        // be padding.
        for (int i = 0; i < k; ++i) {
            if (HeadNameByte(head, i) != unitByte(i)) {
                result.failure = text::kModelMismatch;
                return result;
            }
        }
        for (int i = k; i < kHeadModelLength; ++i) {
            if (HeadNameByte(head, i) != kHeadModelPadding) {
                result.failure = Format(text::kModelPaddingError, unsigned{HeadNameByte(head, i)});
                return result;
            }
        }
    }
    result.ok = true;
    return result;
}

std::optional<std::string> PackageAnnouncement(const HexRecord& head) {
    switch (head.data[kHeadPackageKindOffset]) {
        case kPackageBoth:
            return text::kPackageBoth;
        case kPackageSecondary:
            return text::kPackageSecondary;
        case kPackagePrimary:
            return text::kPackagePrimary;
        default:
            return std::nullopt;
    }
}

}  // namespace upgrade
