/*
 * Packs four 16-bit parts into one version value with the first part in the highest bits, unpacks
 * it again, and formats it as dotted text.
 */
#include "update/Version.h"

namespace version {

namespace {
constexpr int kPartBits = 16;
}

Version FromParts(const Parts& parts) {
    std::uint64_t bits = 0;
    for (const std::uint16_t part : parts) {
        // Each step shifts the earlier parts up, so {1,2,3,4} becomes 0x0001000200030004.
        bits = (bits << kPartBits) | part;
    }
    return static_cast<Version>(bits);
}

Parts ToParts(Version v) {
    auto bits = static_cast<std::uint64_t>(v);
    Parts parts{};
    // Filled from the back, so the lowest 16 bits land in the last part.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        *it = static_cast<std::uint16_t>(bits & 0xFFFF);
        bits >>= kPartBits;
    }
    return parts;
}

QString Format(Version v) {
    const Parts p = ToParts(v);
    return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

}  // namespace version
