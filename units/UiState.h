// The small state values of the window's controls, as the unit models keep them: 32-bit integers
// counted from 1 (the page is an index). The one place these codes are written down.
#pragma once

enum FanMode { kFanModeAutomatic = 1, kFanModeCustom = 2 };
enum SliderDrag { kSliderDragging = 1, kSliderIdle = 2 };
enum StartWithSystem { kStartWithSystemOff = 1, kStartWithSystemOn = 2 };
enum Hover { kHoverOff = 1, kHoverOn = 2 };
enum Page { kHomePage = 0, kSettingsPage = 1 };
