#include "units/FanDutyRule.h"

#include <cmath>

namespace {

constexpr double kDutySpan = 80.0;  // percent from the left end to the right end
constexpr int kMinDuty = 20;
constexpr int kMaxDuty = 100;

}  // namespace

int FanDutyFromKnob(int knobX, int trackLeft, double trackLength) {
    if (!(trackLength > 0.0)) {
        return kMinDuty;  // no track laid out yet
    }
    const double d = (static_cast<double>(knobX) - trackLeft) * kDutySpan;
    const double raw = std::trunc(d / trackLength + kMinDuty);
    // A knob pushed past either end still means a duty the unit accepts.
    int duty = static_cast<int>(std::fmin(std::fmax(raw, kMinDuty), kMaxDuty));
    if ((duty - kMinDuty) * trackLength != d && duty != kMaxDuty && duty != kMinDuty) {
        ++duty;
    }
    return duty;
}
