// A program version as one signed 64-bit value: major (bits 63-48), minor (47-32), build (31-16),
// revision (15-0). Versions are compared as signed values, so a major part of 0x8000 or more is
// negative and never counts as newer than a version whose major part is below 0x8000.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace version {

using Version = std::int64_t;
using Parts = std::array<std::uint16_t, 4>;  // major, minor, build, revision

inline constexpr Version kUnavailable = -1;
inline constexpr Version kNoFixedInfo = 0;

Version FromParts(const Parts& parts);
Parts ToParts(Version v);
// "major.minor.build.revision", each part unsigned.
QString Format(Version v);
// The signed comparison of the update check.
inline bool IsNewer(Version candidate, Version own) {
    return candidate > own;
}

}  // namespace version
