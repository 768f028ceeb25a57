// The 1240 x 716 reference space that every layout position is written in, and the one set of
// conversions from it to client pixels. Layouts call these and nothing else, so the truncation
// and the float widths of the intermediate products are the same everywhere.
#pragma once

#include <cmath>

#include "geometry/Rect.h"

namespace design {

constexpr int kWidth = 1240;
constexpr int kHeight = 716;
constexpr double kWidthD = kWidth;
constexpr double kHeightD = kHeight;

// Degrees of a full centre gauge: a gauge target of kGaugeSweep is a full arc.
constexpr float kGaugeSweep = 280.0f;

// The product is formed in 32-bit float, widened, divided in 64-bit float and truncated toward
// zero; a float-only division would round differently at some sizes.
inline int X(int k, float clientWidth) {
    const float product = static_cast<float>(k) * clientWidth;
    return static_cast<int>(static_cast<double>(product) / kWidthD);
}

inline int Y(int k, float clientHeight) {
    const float product = static_cast<float>(k) * clientHeight;
    return static_cast<int>(static_cast<double>(product) / kHeightD);
}

// For the few half-pixel design values (479.5 and the like): the height is widened first.
inline int YFine(double k, float clientHeight) {
    return static_cast<int>(k * static_cast<double>(clientHeight) / kHeightD);
}

inline double XExact(int k, float clientWidth) {
    return static_cast<double>(static_cast<float>(k) * clientWidth) / kWidthD;
}

inline double YExact(int k, float clientHeight) {
    return static_cast<double>(static_cast<float>(k) * clientHeight) / kHeightD;
}

// An x position offset by a length that scales with the height (a square centred on a design x
// with a half-size scaled as y): added in 64-bit float and truncated once.
inline int XPlusYLength(int kx, int ky, float clientWidth, float clientHeight) {
    return static_cast<int>(XExact(kx, clientWidth) + YExact(ky, clientHeight));
}

// An arc pen width: scales with the height and shrinks with the DPI scale; never truncated.
inline float PenWidth(int k, float clientHeight, double dpiScale) {
    const float product = static_cast<float>(k) * clientHeight;
    return static_cast<float>(static_cast<double>(product) / kHeightD / dpiScale);
}

// Each edge on its own: left and right by the x rule, top and bottom by the y rule.
inline Rect ToClient(const Rect& r, float clientWidth, float clientHeight) {
    return Rect{X(r.left, clientWidth), Y(r.top, clientHeight), X(r.right, clientWidth),
                Y(r.bottom, clientHeight)};
}

}  // namespace design
