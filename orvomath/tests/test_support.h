// Shared fixtures for the library tests.
#ifndef ORVOMATH_TEST_SUPPORT_H
#define ORVOMATH_TEST_SUPPORT_H

#include <cstdint>
#include <cstring>

#include "orvomath.h"

namespace orvo_test {

// Every option bit: magnetic heading, gravity tilt, gyroscope integration, dead band.
constexpr uint32_t kAllOptions = ORVO_OPT_ALL;

// A zero record with the given mode and options and a typical configuration.
inline TrackerState make_state(int32_t mode, uint32_t options) {
    TrackerState s;
    std::memset(&s, 0, sizeof s);
    s.mode_code = mode;
    s.calc_options = options;
    s.comp_gain = 0.05;
    s.rate_tolerance_deg = 1.0;
    s.mag_inclination_deg = 60.0;
    for (int i = 0; i < 3; ++i) {
        s.gyro_sensitivity[i] = 2.0;
        s.gyro_offset[i] = 2.0;
    }
    s.acc_scale_z = 1.0;
    return s;
}

// Resets both process-wide window counters to their load value, 28.
void reset_windows();

// Fills every reserved area with a byte pattern; reserved_intact checks it.
void fill_reserved(TrackerState& s, uint8_t pattern);
bool reserved_intact(const TrackerState& s, uint8_t pattern);

// Bitwise equality of two doubles (NaN == NaN, +0 != -0).
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace orvo_test

#endif
