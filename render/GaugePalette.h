// The dashboards' gauge colours, for everything that shows the same readings: fan speed, output
// power and temperature, with the temperature's red above the overheat mark.
#pragma once

#include <cstdint>

namespace render {

inline constexpr std::uint32_t kFanArgb = 0xFF00CCFF;
inline constexpr std::uint32_t kPowerArgb = 0xFFFF6600;
inline constexpr std::uint32_t kTemperatureArgb = 0xFF00FF00;
inline constexpr std::uint32_t kOverheatArgb = 0xFFFF0000;

}  // namespace render
