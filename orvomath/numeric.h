// Shared numeric helpers: wrap, clamped arcsine and arccosine, absolute value.
#ifndef ORVOMATH_NUMERIC_H
#define ORVOMATH_NUMERIC_H

#include <cmath>

#include "constants.h"

namespace orvo {

inline double abs_value(double x) { return x >= 0 ? x : -x; }

// One step of +-2pi into [-pi, pi]; both ends kept.
inline double wrap(double angle) {
    if (angle > kPi) angle -= kTwoPi;
    if (angle < -kPi) angle += kTwoPi;
    return angle;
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
