// Modes 222 and 223 held near 90 degrees of pitch: the yaw and roll
// increments grow as 1 / cos(pitch) without bound, yet every angle the
// record carries stays within [-pi, pi] after every call, at the hold and
// back at level.
#include <gtest/gtest.h>

#include <cmath>

#include "head_stream.h"
#include "orvomath.h"
#include "test_support.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kOneDeg = 0.017453292519943278;
constexpr int kHold = 30 * 125;   // 30 s at the hold
constexpr int kLevel = 30 * 125;  // then 30 s level

// A still head with sensor noise, pitched up by pitch_deg about y.
void noisy_inputs(TrackerState& s, double pitch_deg, orvo_testkit::Lcg& rng) {
    for (int i = 0; i < 3; ++i) {
        s.gyro_axis[i].gyro_incr = 0.0004 * (rng.uniform() - 0.5);
        s.gyro_axis[i].gyro_sign_ref = s.gyro_axis[i].gyro_incr;
    }
    const double p = pitch_deg * kOneDeg;
    // At 90 degrees gravity lies exactly along x (an accelerometer at its 1 g reading).
    s.acc_x = pitch_deg == 90.0 ? 1.0 : std::sin(p) + 0.06 * (rng.uniform() - 0.5);
    s.acc_y = 0.02 * (rng.uniform() - 0.5);
    s.acc_z = -std::cos(p) + 0.02 * (rng.uniform() - 0.5);
    s.acc_raw_z = s.acc_z;
    s.mag_x = 0.25 + 0.002 * (rng.uniform() - 0.5);
    s.mag_y = 0.002 * (rng.uniform() - 0.5);
    s.mag_z = 0.43;
}

struct Hold {
    int32_t mode;
    uint32_t options;
    double pitch_deg;
};

constexpr uint32_t kAll = orvo_test::kAllOptions;
constexpr uint32_t kNoDeadBand = ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO;

class PitchHold : public ::testing::TestWithParam<Hold> {};

TEST_P(PitchHold, KeepsEveryAngleInRange) {
    const Hold h = GetParam();
    orvo_test::reset_windows();
    TrackerState s = orvo_test::make_state(h.mode, h.options);
    orvo_testkit::Lcg rng{77};
    double worst = 0;  // largest magnitude of a carried angle after any call
    for (int n = 0; n < kHold + kLevel; ++n) {
        noisy_inputs(s, n < kHold ? h.pitch_deg : 0.0, rng);
        All_Calc_Orvo(&s);
        for (double a : {s.orient_roll, s.orient_pitch, s.orient_yaw, s.orient_roll_alt, s.orient_pitch_alt,
                         s.orient_yaw_alt, s.acc_roll_avg, s.mag_heading_avg, s.euler_heading_abs})
            worst = std::fmax(worst, std::fabs(a));
    }
    EXPECT_LE(worst, kPi);
}

INSTANTIATE_TEST_SUITE_P(Modes, PitchHold,
                         ::testing::Values(Hold{ORVO_MODE_222, kAll, 90.0}, Hold{ORVO_MODE_222, kNoDeadBand, 90.0},
                                           Hold{ORVO_MODE_222, kAll, 87.0}, Hold{ORVO_MODE_223, kAll, 90.0},
                                           Hold{ORVO_MODE_223, kNoDeadBand, 87.0}));

}  // namespace
