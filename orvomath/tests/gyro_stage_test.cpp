// Gyro_Calc: increments of both frames, integration, dead band, stillness.
#include <gtest/gtest.h>

#include <cmath>

#include "orvomath.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;
using orvo_test::same_bits;

// Drives Gyro_Calc on fresh states from make_state and reads back rates, angles, status bits,
// stillness counters and histories. Increments enter through gyro_axis 0..2, pass the dead band
// and become roll, pitch and yaw rates for two frames, and euler_alt_frame picks the frame whose
// angles are integrated. Counters and histories live in the state between calls, so those tests
// call Gyro_Calc repeatedly on one state. kStill is the smallest increment that counts as motion.
constexpr double kStill = 0.000872664625997164;

// Writes the current sample alone; the two previous samples, which the dead band averages with it,
// keep their values.
void set_incr(TrackerState& s, double dx, double dy, double dz) {
    s.gyro_axis[0].gyro_incr = dx;
    s.gyro_axis[1].gyro_incr = dy;
    s.gyro_axis[2].gyro_incr = dz;
}

TEST(GyroIncrements, LevelFramesPassTheBodyIncrementsThrough) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    set_incr(s, 0.01, 0.02, 0.03);
    Gyro_Calc(&s);
    EXPECT_EQ(s.gyro_roll_rate, 0.01);
    EXPECT_EQ(s.gyro_pitch_rate, 0.02);
    EXPECT_EQ(s.gyro_yaw_rate, 0.03);
    EXPECT_EQ(s.gyro_roll_rate_alt, 0.02);
    EXPECT_EQ(s.gyro_pitch_rate_alt, 0.01);
    EXPECT_EQ(s.gyro_yaw_rate_alt, 0.03);
    // The bit comparison pins the order of the sum, yaw square first and roll square last, because
    // floating-point addition in another order may round differently. Here the norm is
    // sqrt(0.0014) * 125, about 4.677.
    EXPECT_TRUE(same_bits(s.gyro_rate_norm, std::sqrt(0.03 * 0.03 + 0.02 * 0.02 + 0.01 * 0.01) * 125));
}

// The two frames get different tilts, so a formula that takes an angle from the wrong frame misses
// its expected value. The tolerance is there because the expected terms are not evaluated in a
// prescribed order.
TEST(GyroIncrements, TiltedFramesFollowTheEulerRateEquations) {
    const double phi = 0.3, theta = 0.4, phi2 = -0.2, theta2 = 0.5;
    const double dx = 0.01, dy = -0.02, dz = 0.015;
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_1023}) {
        TrackerState s = make_state(mode, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
        s.orient_roll = phi;
        s.orient_pitch = theta;
        s.orient_roll_alt = phi2;
        s.orient_pitch_alt = theta2;
        set_incr(s, dx, dy, dz);
        Gyro_Calc(&s);
        // Independent check: Euler rates from the body rate, R = Rz Ry Rx.
        const double roll = dx + std::sin(phi) * std::tan(theta) * dy + std::cos(phi) * std::tan(theta) * dz;
        EXPECT_NEAR(s.gyro_roll_rate, roll, 1e-16) << mode;
        // Mode 222 holds pitch still. Putting a zero pitch rate into cos(phi) * dy - sin(phi) * dz
        // gives dy = tan(phi) * dz, and the general yaw formula then shrinks to dz / (cos(theta) *
        // cos(phi)), about 0.01705 here. The measured dy drops out of yaw but still counts in
        // roll.
        if (mode == ORVO_MODE_222) {
            EXPECT_EQ(s.gyro_pitch_rate, 0.0);
            EXPECT_NEAR(s.gyro_yaw_rate, dz / (std::cos(theta) * std::cos(phi)), 1e-16);
        } else {
            EXPECT_NEAR(s.gyro_pitch_rate, std::cos(phi) * dy - std::sin(phi) * dz, 1e-16) << mode;
            EXPECT_NEAR(s.gyro_yaw_rate, (std::sin(phi) * dy + std::cos(phi) * dz) / std::cos(theta), 1e-16);
        }
        // The alternate formulas sit outside the mode branch: dx and dy trade places and the mode
        // does not alter them, so alternate pitch is computed even in 222.
        EXPECT_NEAR(s.gyro_roll_rate_alt, dy + std::tan(theta2) * (std::sin(phi2) * dx - std::cos(phi2) * dz), 1e-16);
        EXPECT_NEAR(s.gyro_pitch_rate_alt, std::cos(phi2) * dx + std::sin(phi2) * dz, 1e-16);
        EXPECT_NEAR(s.gyro_yaw_rate_alt, (std::cos(phi2) * dz - std::sin(phi2) * dx) / std::cos(theta2), 1e-16);
        // The primary frame leads: it alone is integrated.
        EXPECT_EQ(s.orient_roll, phi + s.gyro_roll_rate);
        EXPECT_EQ(s.orient_pitch, theta + s.gyro_pitch_rate);
        EXPECT_EQ(s.orient_yaw, s.gyro_yaw_rate);
        EXPECT_EQ(s.orient_roll_alt, phi2);
        EXPECT_EQ(s.orient_pitch_alt, theta2);
    }
}

// The alternate angles start at zero, so after one call they equal their rates. The 0.7 in the
// primary yaw shows that the idle frame is neither advanced nor reset; yaw appears in none of the
// rate formulas, so it disturbs nothing else.
TEST(GyroIncrements, AlternateLeaderIsIntegratedAlone) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.euler_alt_frame = 1;
    s.orient_yaw = 0.7;
    set_incr(s, 0.01, 0.02, 0.03);
    Gyro_Calc(&s);
    EXPECT_EQ(s.orient_roll_alt, 0.02);
    EXPECT_EQ(s.orient_pitch_alt, 0.01);
    EXPECT_EQ(s.orient_yaw_alt, 0.03);
    EXPECT_EQ(s.orient_roll, 0.0);
    EXPECT_EQ(s.orient_yaw, 0.7);
}

// The result, 3.2, lies beyond pi and stays there, so code that reads the angle straight after
// Gyro_Calc must not assume a range of -pi to pi.
TEST(GyroIntegration, AppliesNoWrap) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.orient_yaw = 3.1;
    set_incr(s, 0, 0, 0.1);
    Gyro_Calc(&s);
    EXPECT_EQ(s.orient_yaw, 3.1 + 0.1);
}

// Three equal samples make the mean equal to the increment, so each row compares incr directly
// with deadband * 0.000139. With a band of 1, 0.0002 is outside and passes whole: the band width
// is not subtracted from it.
TEST(GyroDeadband, ZeroesSmallThreeSampleMeansOnly) {
    struct Case {
        double deadband, incr;
        bool zeroed;
    } cases[] = {
        {1.0, 0.0001, true},                         // mean 0.0001 <= 0.008 deg
        {1.0, 0.0002, false}, {1.0, -0.0001, true},  // absolute value of the mean
        {0.0, 1e-12, false},                         // a zero band zeroes only an exact zero mean
        {2.0, 0.00025, true},                        // 0.00025 <= 2 * 0.000139...
    };
    for (const Case& c : cases) {
        TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
        s.gyro_deadband[0] = c.deadband;
        s.gyro_axis[0].gyro_incr_prev2 = c.incr;
        s.gyro_axis[0].gyro_incr_prev = c.incr;
        s.gyro_axis[0].gyro_incr = c.incr;
        Gyro_Calc(&s);
        EXPECT_EQ(s.gyro_roll_rate, c.zeroed ? 0.0 : c.incr) << c.deadband << " " << c.incr;
        EXPECT_EQ(s.gyro_axis[0].gyro_incr, c.incr);  // the input is never changed
    }
}

// The current increment, 0.0003, is by itself above the limit of about 0.00014, but (0 + 0 +
// 0.0003) / 3 is below it. The norm is zero too, so it is built from the increments after the dead
// band; the raw value would give 0.0375.
TEST(GyroDeadband, UsesTheMeanNotTheCurrentIncrement) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.gyro_deadband[2] = 1.0;
    s.gyro_axis[2].gyro_incr_prev2 = 0.0;
    s.gyro_axis[2].gyro_incr_prev = 0.0;
    s.gyro_axis[2].gyro_incr = 0.0003;  // mean 0.0001: inside the band
    Gyro_Calc(&s);
    EXPECT_EQ(s.gyro_yaw_rate, 0.0);
    EXPECT_EQ(s.gyro_rate_norm, 0.0);
}

// Leaving zero is not a sign change: 0.0 to -0.2 keeps the accumulators, while 0.5 to 0.0 clears
// them. All blocks are filled with 9.0 so that a clear reaching past the third block would show.
TEST(GyroSignReference, ClearsAccumulatorsOnSignChangeOrDropToZero) {
    struct Case {
        double prev, now;
        bool cleared;
    } cases[] = {{0.5, -0.2, true}, {0.5, 0.0, true}, {0.0, -0.2, false}, {0.5, 0.3, false}, {-0.5, -0.1, false}};
    for (const Case& c : cases) {
        TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
        for (GyroAxisBlock& b : s.gyro_axis) {
            b.gyro_sign_ref_prev = c.prev;
            b.gyro_sign_ref = c.now;
            b.gyro_accum[0] = b.gyro_accum[1] = b.gyro_accum[2] = 9.0;
        }
        Gyro_Calc(&s);
        for (int a = 0; a < 3; ++a) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(s.gyro_axis[a].gyro_accum[k], c.cleared ? 0.0 : 9.0) << c.prev << " -> " << c.now;
            }
        }
        EXPECT_EQ(s.gyro_axis[3].gyro_accum[0], 9.0);  // blocks 3..5 are not axes
    }
}

// One call's mode, leading frame and increments, with the status byte expected when it starts as
// 0xFF. Of the low bits, 4 belongs to roll, 2 to pitch and 1 to yaw, and the upper five must
// survive. So 0xF8 | 4 means that roll moved while pitch and yaw were still.
struct BitCase {
    int32_t mode;
    uint8_t alt_frame;
    double dx, dy, dz;
    uint8_t expected_bits;
};

class GyroStatusBits : public ::testing::TestWithParam<BitCase> {};

TEST_P(GyroStatusBits, StillAxesLoseTheirBit) {
    const BitCase& c = GetParam();
    TrackerState s = make_state(c.mode, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.status_bits = 0xFF;
    s.euler_alt_frame = c.alt_frame;
    set_incr(s, c.dx, c.dy, c.dz);
    Gyro_Calc(&s);
    EXPECT_EQ(s.status_bits, c.expected_bits);
}

// Level frames: primary roll/pitch/yaw = dx/dy/dz, alternate = dy/dx/dz.
INSTANTIATE_TEST_SUITE_P(
    Cases, GyroStatusBits,
    ::testing::Values(BitCase{ORVO_MODE_1023, 0, 0, 0, 0, 0xF8},                 // all still
                      BitCase{ORVO_MODE_1023, 0, kStill, kStill, kStill, 0xFF},  // exactly the threshold is motion
                      BitCase{ORVO_MODE_1023, 0, 0.01, 0, 0, 0xF8 | 4}, BitCase{ORVO_MODE_223, 0, 0, 0.01, 0, 0xF8 | 2},
                      BitCase{ORVO_MODE_222, 0, 0, 0, 0, 0xFA},          // pitch bit never cleared in 222
                      BitCase{0, 0, 0, 0, 0, 0xFA},                      // nor in odd modes
                      BitCase{ORVO_MODE_222, 1, 0, 0, 0, 0xF8},          // the alternate frame clears it in every mode
                      BitCase{ORVO_MODE_1023, 1, 0.01, 0, 0, 0xF8 | 2},  // dx drives the alternate pitch
                      BitCase{ORVO_MODE_1023, 0, NAN, 0, 0, 0xF8}));     // NaN behaves as still

// The counters gain one per still call and hold at 38; the last seven of the 45 calls check the
// hold. Motion on yaw alone then resets all three, since stillness is judged for the frame as a
// whole.
TEST(GyroStillness, CountsUpToTheCeilingWithBothOptionBits) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
    for (int n = 1; n <= 45; ++n) {
        Gyro_Calc(&s);
        const int expected = n < 38 ? n : 38;
        ASSERT_EQ(s.gyro_still_count[0], expected) << n;
        ASSERT_EQ(s.gyro_still_count[1], expected);
        ASSERT_EQ(s.gyro_still_count[2], expected);
    }
    set_incr(s, 0, 0, kStill);
    Gyro_Calc(&s);
    EXPECT_EQ(s.gyro_still_count[0], 0);
    EXPECT_EQ(s.gyro_still_count[1], 0);
    EXPECT_EQ(s.gyro_still_count[2], 0);
}

// Bit 1 enables the yaw counter and bit 2 the roll and pitch pair. Bit 4 alone enables none, so
// the counters stay at zero however long the input is still.
TEST(GyroStillness, OptionBitsSelectTheCounters) {
    struct Case {
        uint32_t options;
        uint8_t roll, pitch, yaw;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 5}, {2, 5, 5, 0}, {3, 5, 5, 5}, {4, 0, 0, 0}};
    for (const Case& c : cases) {
        TrackerState s = make_state(ORVO_MODE_1023, c.options);
        for (int n = 0; n < 5; ++n) Gyro_Calc(&s);
        EXPECT_EQ(s.gyro_still_count[0], c.roll) << c.options;
        EXPECT_EQ(s.gyro_still_count[1], c.pitch) << c.options;
        EXPECT_EQ(s.gyro_still_count[2], c.yaw) << c.options;
    }
}

// The ceiling of 38 does not apply here, and the uint8_t counter runs through its full range: 255
// after 255 calls, 0 after 256 and 1 after 257. A low yaw count in this setup is therefore no
// proof of recent motion.
TEST(GyroStillness, YawCounterWithoutTiltBitWrapsPast255) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG);
    for (int n = 0; n < 256; ++n) Gyro_Calc(&s);
    EXPECT_EQ(s.gyro_still_count[0], 0);
    EXPECT_EQ(s.gyro_still_count[2], 0);  // 255 + 1 wraps to 0
    Gyro_Calc(&s);
    EXPECT_EQ(s.gyro_still_count[2], 1);
}

// A zero in the leading frame's first counter marks the start of a still period, and that call
// wipes the other frame's stale 20s before its own counters reach 1. The second half mirrors this
// with the alternate frame leading.
TEST(GyroStillness, HandOverClearsTheOtherFramesCountersOnTheFirstStillCall) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
    s.gyro_still_count[3] = s.gyro_still_count[4] = s.gyro_still_count[5] = 20;
    Gyro_Calc(&s);  // primary leads, element 0 is 0
    EXPECT_EQ(s.gyro_still_count[3], 0);
    EXPECT_EQ(s.gyro_still_count[4], 0);
    EXPECT_EQ(s.gyro_still_count[5], 0);
    EXPECT_EQ(s.gyro_still_count[0], 1);

    TrackerState a = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
    a.euler_alt_frame = 1;
    a.gyro_still_count[0] = a.gyro_still_count[1] = a.gyro_still_count[2] = 20;
    Gyro_Calc(&a);
    EXPECT_EQ(a.gyro_still_count[0], 0);
    EXPECT_EQ(a.gyro_still_count[2], 0);
    EXPECT_EQ(a.gyro_still_count[3], 1);
    EXPECT_EQ(a.gyro_still_count[5], 1);
}

// The primary 9s survive because clearing the other frame belongs to a still call, not to motion.
TEST(GyroStillness, MotionResetsOnlyTheLeadingFramesCounters) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
    s.euler_alt_frame = 1;
    for (uint8_t& c : s.gyro_still_count) c = 9;
    set_incr(s, 0.01, 0, 0);
    Gyro_Calc(&s);
    EXPECT_EQ(s.gyro_still_count[0], 9);
    EXPECT_EQ(s.gyro_still_count[3], 0);
    EXPECT_EQ(s.gyro_still_count[5], 0);
}

// Thirty pushes overfill the 28 elements, so samples 0 and 1 have dropped out and element 27 holds
// sample 2. In mode 222 the alternate histories are not fed, which the 5.0 in block 3 reveals.
TEST(GyroHistories, TriangularMeansAndAlternateBlocksByMode) {
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_1023}) {
        TrackerState s = make_state(mode, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
        s.gyro_axis[3].gyro_rate_hist[0] = 5.0;  // sentinel
        for (int n = 0; n < 30; ++n) {
            // With dy and dz zero the tilt terms vanish, so the roll rate stays exactly dx even
            // while roll integrates up to 0.435 rad.
            set_incr(s, 0.001 * n, 0, 0);
            Gyro_Calc(&s);
        }
        // History of roll increments: element j = 0.001 * (29 - j).
        double expected = 0;
        // The weights climb to 14 at j = 13, fall back to 1 at j = 26 and add up to 196. Being
        // symmetric, they turn a straight ramp into its value at element 13: 0.001 * 16 = 0.016.
        for (int j = 0; j < 27; ++j) expected += (j < 14 ? j + 1 : 27 - j) * 0.001 * (29 - j);
        expected /= 196;
        EXPECT_NEAR(s.gyro_roll_rate_avg, expected, 1e-15);
        EXPECT_EQ(s.gyro_axis[0].gyro_rate_hist[0], 0.001 * 29);
        EXPECT_EQ(s.gyro_axis[0].gyro_rate_hist[27], 0.001 * 2);
        if (mode == ORVO_MODE_1023) {
            EXPECT_NEAR(s.gyro_pitch_rate_alt_avg, expected, 1e-15);  // dx drives the alternate pitch
            EXPECT_EQ(s.gyro_axis[4].gyro_rate_hist[0], 0.001 * 29);
        } else {
            EXPECT_EQ(s.gyro_axis[3].gyro_rate_hist[0], 5.0);
            EXPECT_EQ(s.gyro_pitch_rate_alt_avg, 0.0);
            EXPECT_EQ(s.gyro_pitch_rate_alt, 0.001 * 29);  // still computed
        }
    }
}

}  // namespace
