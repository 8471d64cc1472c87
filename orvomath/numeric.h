// Shared numeric helpers: wrap, clamped arcsine and arccosine, absolute value.
#ifndef ORVOMATH_NUMERIC_H
#define ORVOMATH_NUMERIC_H

#include <cmath>

#include "constants.h"

namespace orvo {

inline double abs_value(double x) { return x >= 0 ? x : -x; }

// Whole turns of 2pi off a finite angle: the remainder is exact, so a
// far-out angle keeps its place on the circle as far as its bits tell it.
inline double reduce_turns(double angle) {
    angle = std::fmod(angle, kTwoPi);
    if (angle > kPi) angle -= kTwoPi;
    if (angle < -kPi) angle += kTwoPi;
    return angle;
}

// Whether one step left a finite angle outside [-pi, pi].
inline bool beyond_one_step(double stepped) { return abs_value(stepped) > kPi && std::isfinite(stepped); }

// Into [-pi, pi], both ends kept: one step of +-2pi, and where that does
// not suffice, the whole turns off the original angle. Infinities and NaN
// stay as they are.
inline double wrap(double angle) {
    double a = angle;
    if (a > kPi) a -= kTwoPi;
    if (a < -kPi) a += kTwoPi;
    return beyond_one_step(a) ? reduce_turns(angle) : a;
}

inline double safe_asin(double x) {
    if (abs_value(x) >= 1) return x >= 0 ? kHalfPi : -kHalfPi;
    return std::atan(x / std::sqrt(1 - x * x));
}

inline double safe_acos(double x) {
    if (abs_value(x) >= 1) return x > 0 ? 0.0 : kPi;
    if (x == 0) return kHalfPi;
    if (std::isnan(x)) return kHalfPi;
    const double t = std::atan(std::sqrt(1 - x * x) / x);
    return x > 0 ? t : kPi + t;
}

}  // namespace orvo

#endif
