#include "sim_degrees.h"

#include <cmath>

namespace {

// pi rounded to single precision, so that +-pi maps to exactly +-180.
const double PI_SINGLE = 3.1415927410125732;

// Where d +- 360 rounds back to d the stepping cannot end: reduce at once.
float ReduceHuge(float d) {
    double r = std::fmod(static_cast<double>(d), 360.0);  // NaN for infinities
    if (r > 180.0) {
        r -= 360.0;
    } else if (r < -180.0) {
        r += 360.0;
    }
    return static_cast<float>(r);
}

}  // namespace

float ToSimDegrees(float radians) {
    float d = static_cast<float>(static_cast<double>(radians) / PI_SINGLE * 180.0);
    while (d < -180.0f) {
        const float next = d + 360.0f;
        if (next == d) {
            return ReduceHuge(d);
        }
        d = next;
    }
    while (d > 180.0f) {
        const float next = d - 360.0f;
        if (next == d) {
            return ReduceHuge(d);
        }
        d = next;
    }
    return d;
}
