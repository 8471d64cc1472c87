// Acc_Calc: tilt from gravity per mode, histories, means, slopes and vetoes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "constants.h"
#include "orvomath.h"
#include "euler_rotation.h"
#include "test_support.h"
#include "window_counter.h"

namespace {

using orvo_test::make_state;
using orvo_test::reset_windows;
using orvo_test::same_bits;

using orvo::kHalfPi;
using orvo::kPi;
using orvo::kTwoPi;
// Radians per degree, from the library's own constant: the veto table puts cases exactly on a
// tolerance and one representable step past it, so a factor that rounded differently would move
// them across the limit.
constexpr double kDeg = orvo::kDegToRad;
// The three low bits of status_bits. The veto tests expect 2 to go on a pitch-rate disagreement, 4
// on a roll disagreement or excessive tilt, and all three on a wrong gravity magnitude.
constexpr uint8_t kAllBits = 7;

// One accelerometer sample in g, in body axes; level and at rest it is (0, 0, -1).
struct Reading {
    double x, y, z;
};

// Accelerometer reading at rest for R = Rz(yaw) Ry(pitch) Rx(roll), z down:
// the body-frame image of (0, 0, -1).
Reading gravity(double roll, double pitch) {
    // Yaw can be fixed at 0 because turning about z leaves (0, 0, -1) unchanged. The result is
    // minus row z of R: (sin p, -cos p sin r, -cos p cos r).
    const orvo_testkit::Vec3 g = orvo_testkit::to_body(orvo_testkit::primary_rotation(roll, pitch, 0), {0, 0, -1});
    return {g.x, g.y, g.z};
}

// Angles in radians, roll first. The fields follow the record's names, so in the alternate frame
// roll is the turn about y and pitch the turn about x.
struct Tilt {
    double roll, pitch;
};

// The same tilt in the alternate frame, R = Rz Rx(pitch) Ry(roll): row z of R,
// (-sin p, cos p sin r, cos p cos r), equals (-cos a2 sin a1, sin a2, cos a2 cos a1).
Tilt alt_tilt(double roll, double pitch) {
    // In the atan2 the factor cos a2 cancels; it is not negative, since asin keeps a2 within pi/2,
    // so the quadrant survives. For roll 2.5, pitch 0.2 the second argument is about -0.785 and
    // the alternate roll comes out near 2.89, with alternate pitch near 0.63.
    return {std::atan2(std::sin(pitch), std::cos(pitch) * std::cos(roll)), std::asin(std::cos(pitch) * std::sin(roll))};
}

// Sets only the current sample and leaves the histories alone. The sample stays in the record, so
// further Acc_Calc calls without a new reading feed the same values again.
void set_reading(TrackerState& s, Reading r) {
    s.acc_x = r.x;
    s.acc_y = r.y;
    s.acc_z = r.z;
}

// Fills a 28-element history with f(j); Acc_Calc shifts it, so f(j) ends up in element j + 1.
template <typename F>
void fill(double (&h)[28], F f) {
    // f(27) is lost in that shift. The alternate histories move only in modes 511 and 1023; in the
    // other modes f(j) stays in element j.
    for (int j = 0; j < 28; ++j) h[j] = f(j);
}

// Each row runs one call on a fresh record. Modes 222 and 223 expect roll = asin(-y / cos pitch),
// but plain asin(-y) once pitch passes 75 degrees; 511 and 1023 expect atan2(-y, -z), which also
// covers the upside-down half, and they alone write the alternate tilt.
TEST(AccTilt, ModeTable) {
    struct Case {
        int32_t mode;
        Reading r;
        double pitch, roll;  // expected
        bool alt;            // alternate tilt kept
        double roll_alt, pitch_alt;
    };
    // 0.3 / 0.436 = 0.688, giving a roll of about 0.759. In the row with x = 0.98 the same
    // division would give about 1.51, outside asin's domain, but there the divisor is dropped and
    // the roll is asin(0.3), about 0.305.
    const double roll_64 = std::asin(0.3 / std::sqrt(1 - 0.81));  // 0.3 / cos(asin 0.9)
    const Reading tilted = gravity(0.4, -0.3);
    const Tilt alt = alt_tilt(0.4, -0.3);
    const Tilt alt_upturned = alt_tilt(2.5, 0.2);
    const Case cases[] = {
        {ORVO_MODE_222, {0, 0, -1}, 0, 0, false, 0, 0},
        {ORVO_MODE_223, {0, 0, -1}, 0, 0, false, 0, 0},
        {ORVO_MODE_511, {0, 0, -1}, 0, 0, true, 0, 0},
        {ORVO_MODE_1023, {0, 0, -1}, 0, 0, true, 0, 0},
        {ORVO_MODE_222, {0.9, -0.3, -0.3}, std::asin(0.9), roll_64, false, 0, 0},
        {ORVO_MODE_222, {0.98, -0.3, -0.1}, std::asin(0.98), std::asin(0.3), false, 0, 0},  // beyond 75 deg
        {ORVO_MODE_223,
         {std::sin(74.9 * kDeg), -0.1, -0.2},
         74.9 * kDeg,
         std::asin(0.1 / std::cos(74.9 * kDeg)),
         false,
         0,
         0},
        {ORVO_MODE_223, {std::sin(75.1 * kDeg), -0.1, -0.2}, 75.1 * kDeg, std::asin(0.1), false, 0, 0},
        {ORVO_MODE_223, tilted, -0.3, 0.4, false, 0, 0},
        {ORVO_MODE_511, tilted, -0.3, 0.4, true, alt.roll, alt.pitch},
        {ORVO_MODE_1023, tilted, -0.3, 0.4, true, alt.roll, alt.pitch},
        {ORVO_MODE_1023, gravity(2.5, 0.2), 0.2, 2.5, true, alt_upturned.roll, alt_upturned.pitch},  // upside down
        {0, tilted, -0.3, 0.25, false, 0, 0},  // roll keeps its previous value
    };
    for (const Case& c : cases) {
        // The averaging windows live outside TrackerState and carry over between calls, so a fresh
        // record alone does not isolate a case.
        reset_windows();
        TrackerState s = make_state(c.mode, ORVO_OPT_MAG | ORVO_OPT_ACC);
        // Shows up in the result only in the mode 0 row, where Acc_Calc forms no roll and must
        // keep this value; the other rows overwrite it.
        s.acc_roll = 0.25;
        s.acc_roll_alt = 9.0;  // sentinels for the alternate fields
        s.acc_pitch_alt = 9.0;
        s.acc_roll_alt_avg = 9.0;
        s.acc_roll_alt_rate = 9.0;
        set_reading(s, c.r);
        Acc_Calc(&s);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " reading " << c.r.x << " " << c.r.y);
        EXPECT_NEAR(s.acc_pitch, c.pitch, 1e-14);
        EXPECT_NEAR(s.acc_roll, c.roll, 1e-14);
        // Exact equality holds because the newest history element is the angle itself; unwrapping
        // moves the older elements, not this one.
        EXPECT_EQ(s.acc_roll_hist[0], s.acc_roll);
        EXPECT_EQ(s.acc_pitch_hist[0], s.acc_pitch);
        if (c.alt) {
            EXPECT_NEAR(s.acc_roll_alt, c.roll_alt, 1e-14);
            EXPECT_NEAR(s.acc_pitch_alt, c.pitch_alt, 1e-14);
            EXPECT_EQ(s.acc_roll_alt_hist[0], s.acc_roll_alt);
            EXPECT_EQ(s.acc_pitch_alt_hist[0], s.acc_pitch_alt);
        } else {
            EXPECT_EQ(s.acc_roll_alt, 9.0);
            EXPECT_EQ(s.acc_pitch_alt, 9.0);
            EXPECT_EQ(s.acc_roll_alt_avg, 9.0);
            EXPECT_EQ(s.acc_roll_alt_rate, 9.0);
            // The history was left at zero rather than at the sentinel, so 0.0 shows that the 9.0
            // in acc_roll_alt was not pushed into it.
            EXPECT_EQ(s.acc_roll_alt_hist[0], 0.0);
        }
    }
}

// Outside the four modes no stage forms the roll: a caller's value more
// than a turn out is brought onto the circle, so that its history stays
// within 2 pi (and is never emptied as unsound) over any number of calls.
TEST(AccTilt, OtherModesKeepTheRollsHistoryWithinTwoPi) {
    // 15.9 is nearest to three turns and lands at about -2.95, -15.9 at about 2.95. 4.0 is less
    // than a turn but beyond pi, and lands at about -2.28.
    for (const double far : {15.9, -15.9, 4.0}) {
        reset_windows();
        TrackerState s = make_state(0, ORVO_OPT_MAG | ORVO_OPT_ACC);
        // Set once, before the loop: the first call has to wrap it and the following ones must
        // leave the wrapped value as it is.
        s.acc_roll = far;
        set_reading(s, gravity(0.1, 0.2));
        for (int n = 0; n < 40; ++n) {
            All_Calc_Orvo(&s);
            EXPECT_LE(std::fabs(s.acc_roll), kPi) << far << " call " << n;
            // The remainder compares modulo whole turns, so the value may be shifted by 2 pi
            // multiples but not altered otherwise.
            EXPECT_NEAR(std::remainder(s.acc_roll - far, orvo::kTwoPi), 0.0, 1e-12) << far << " call " << n;
            for (double h : s.acc_roll_hist) ASSERT_LE(std::fabs(h), orvo::kTwoPi) << far << " call " << n;
            // After call n the first call's sample sits in element n, until it drops off past
            // element 27. An emptied history would show a zero here instead of the roll.
            EXPECT_EQ(s.acc_roll_hist[std::min(n, 27)], s.acc_roll) << far << " call " << n;  // never emptied
        }
    }
}

TEST(AccTilt, DeviceOnItsSide) {
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_511, ORVO_OPT_MAG | ORVO_OPT_ACC);
    set_reading(s, {0, -1, 0});
    Acc_Calc(&s);
    // Compared bit for bit because a tolerance could not tell the atan2 result from the constant
    // that a clamped arcsine returns.
    EXPECT_TRUE(same_bits(s.acc_roll, 1.5707963267948966));  // atan2(1, 0), not the stored constant
    EXPECT_TRUE(same_bits(s.acc_pitch_alt, kHalfPi));        // -safe_asin(-1)
    EXPECT_EQ(s.acc_pitch, 0.0);
}

TEST(AccTilt, ReadingsBeyondOneGClampToTheStoredHalfPi) {
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_222, ORVO_OPT_MAG | ORVO_OPT_ACC);
    // asin(1.2) would be NaN, and a NaN would go on into the history and the mean. The second
    // reading makes the same demand of the roll: -1.5 / cos 0 is clamped to -1.
    set_reading(s, {1.2, 0, 0});
    Acc_Calc(&s);
    EXPECT_TRUE(same_bits(s.acc_pitch, kHalfPi));
    set_reading(s, {0, 1.5, -0.2});
    Acc_Calc(&s);
    EXPECT_TRUE(same_bits(s.acc_roll, -kHalfPi));
}

TEST(AccHistories, ShiftAllGroupsAndNeverFillTheSpares) {
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_1023}) {
        reset_windows();
        TrackerState s = make_state(mode, ORVO_OPT_MAG | ORVO_OPT_ACC);
        // The angles stay below 0.6, well within pi of the new sample, so no element is unwrapped
        // and the shifted values can be compared exactly.
        fill(s.acc_roll_hist, [](int j) { return 0.01 * j; });
        fill(s.acc_pitch_hist, [](int j) { return -0.01 * j; });
        // Starting at 100 and 200, far outside any angle, the spares show that these groups are
        // moved along but neither range-checked nor given a new sample.
        fill(s.acc_spare_hist, [](int j) { return 100.0 + j; });
        fill(s.acc_roll_alt_hist, [](int j) { return 0.02 * j; });
        fill(s.acc_pitch_alt_hist, [](int j) { return -0.02 * j; });
        fill(s.acc_spare_alt_hist, [](int j) { return 200.0 + j; });
        for (int j = 0; j < 10; ++j) {
            s.acc_x_hist[j] = 1.0 + j;
            s.acc_y_hist[j] = 2.0 + j;
            s.acc_z_hist[j] = 3.0 + j;
        }
        set_reading(s, {0.1, -0.2, -0.9});
        Acc_Calc(&s);
        const bool alt = mode == ORVO_MODE_1023;
        SCOPED_TRACE(mode);
        // The shift copies element 0 into element 1 and nothing replaces it, so both hold 100
        // afterwards.
        EXPECT_EQ(s.acc_spare_hist[0], 100.0);
        EXPECT_EQ(s.acc_spare_alt_hist[0], 200.0);
        for (int j = 1; j < 28; ++j) {
            EXPECT_EQ(s.acc_roll_hist[j], 0.01 * (j - 1));
            EXPECT_EQ(s.acc_pitch_hist[j], -0.01 * (j - 1));
            EXPECT_EQ(s.acc_spare_hist[j], 100.0 + (j - 1));
            // Mode 222 must leave the whole alternate group in place, while 1023 moves it by one
            // like the primary group.
            EXPECT_EQ(s.acc_roll_alt_hist[j], alt ? 0.02 * (j - 1) : 0.02 * j);
            EXPECT_EQ(s.acc_pitch_alt_hist[j], alt ? -0.02 * (j - 1) : -0.02 * j);
            EXPECT_EQ(s.acc_spare_alt_hist[j], alt ? 200.0 + (j - 1) : 200.0 + j);
        }
        EXPECT_EQ(s.acc_x_hist[0], 0.1);
        EXPECT_EQ(s.acc_y_hist[0], -0.2);
        EXPECT_EQ(s.acc_z_hist[0], -0.9);
        for (int j = 1; j < 10; ++j) {
            EXPECT_EQ(s.acc_x_hist[j], 1.0 + (j - 1));
            EXPECT_EQ(s.acc_y_hist[j], 2.0 + (j - 1));
            EXPECT_EQ(s.acc_z_hist[j], 3.0 + (j - 1));
        }
    }
}

TEST(AccHistories, RollIsUnwrappedAcrossPiAndItsMeanWrappedOnce) {
    for (int32_t mode : {0, ORVO_MODE_1023}) {
        reset_windows();
        TrackerState s = make_state(mode, ORVO_OPT_MAG | ORVO_OPT_ACC);
        // The new roll 3.1 is 6.2 away from these, more than pi, so each old element has to gain a
        // turn: -3.1 + 2 pi = 3.183, only 0.083 from the newest.
        fill(s.acc_roll_hist, [](int) { return -3.1; });
        fill(s.acc_pitch_hist, [](int) { return 3.5; });  // caller-stored; pitch is never unwrapped
        fill(s.acc_roll_alt_hist, [](int) { return 3.1; });
        s.acc_roll = 3.1;  // kept in mode 0
        // Mode 1023: roll = atan2(-y, -z) near +pi (3.1), alternate roll near -pi (-3.1).
        set_reading(s, {-std::sin(3.1), -std::sin(3.1), -std::cos(3.1)});
        Acc_Calc(&s);
        SCOPED_TRACE(mode);
        // Read back from the record because atan2 may miss 3.1 by a last bit; the exact
        // comparisons of the mean below need the value actually stored.
        const double newest = s.acc_roll_hist[0];
        EXPECT_NEAR(newest, 3.1, 1e-12);
        double mean = 0;
        for (int j = 0; j < 28; ++j) {
            const double expected = j == 0 ? newest : -3.1 + kTwoPi;  // 3.18...
            EXPECT_EQ(s.acc_roll_hist[j], expected) << j;
            mean += expected / 28;
        }
        // Guards the next check: the mean is about 3.180, just past pi, so the wrap is really
        // exercised and gives about -3.103.
        EXPECT_GT(mean, kPi);
        EXPECT_EQ(s.acc_roll_avg, mean - kTwoPi);
        for (int j = 1; j < 28; ++j) EXPECT_EQ(s.acc_pitch_hist[j], 3.5);
        if (mode == ORVO_MODE_1023) {
            const double newest_alt = s.acc_roll_alt_hist[0];
            EXPECT_NEAR(newest_alt, -3.1, 1e-12);
            double alt_mean = 0;
            for (int j = 0; j < 28; ++j) {
                // The mirror image of the primary roll: 3.1 is brought down by a turn to -3.183,
                // the mean falls below -pi and is wrapped upward.
                const double expected = j == 0 ? newest_alt : 3.1 - kTwoPi;
                EXPECT_EQ(s.acc_roll_alt_hist[j], expected) << j;
                alt_mean += expected / 28;
            }
            EXPECT_LT(alt_mean, -kPi);
            EXPECT_EQ(s.acc_roll_alt_avg, alt_mean + kTwoPi);
        }
    }
}

// The rate limit is 28 divided by the rate in units of 10 deg/s, truncated and at least 1: 15
// deg/s gives 28 / 1.5 = 18.67, so 18. The rows with a nonzero still count fit count - 10, also at
// least 1: 5 gives 1, 20 gives 10, 38 gives 28. A count of 0 sets no limit.
TEST(AccMeans, FollowTheSharedWindow) {
    struct Case {
        double rate_norm;
        uint8_t still;
        uint8_t still_alt;
        uint8_t alt_frame;
        int32_t window;  // expected N
    } cases[] = {
        {0.0, 0, 0, 0, 28},  {0.2617993877991492, 0, 0, 0, 18},  // 15 deg/s
        {5.0, 0, 0, 0, 1},                                       // limit truncates to 0
        {0.0, 5, 0, 0, 1},   {0.0, 20, 0, 0, 10},
        {0.0, 38, 0, 0, 28}, {0.0, 0, 12, 1, 2},  // the alternate frame leads: its counter rules
        {0.0, 30, 12, 1, 2},
    };
    for (const Case& c : cases) {
        reset_windows();
        TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
        s.gyro_rate_norm = c.rate_norm;
        s.gyro_still_count[0] = c.still;
        // Element 0 counts for the primary frame and element 3 for the alternate. In the last row
        // the primary count 30 would allow 20 samples, but the alternate frame leads and its 12
        // cuts the window to 2.
        s.gyro_still_count[3] = c.still_alt;
        s.euler_alt_frame = c.alt_frame;
        fill(s.acc_roll_hist, [](int j) { return 0.01 * j; });
        fill(s.acc_pitch_hist, [](int j) { return -0.02 * j; });
        fill(s.acc_roll_alt_hist, [](int j) { return 0.03 * j; });
        fill(s.acc_pitch_alt_hist, [](int j) { return -0.04 * j; });
        set_reading(s, {0, 0, -1});
        Acc_Calc(&s);
        SCOPED_TRACE(testing::Message() << c.rate_norm << " " << int(c.still) << " " << int(c.still_alt));
        EXPECT_EQ(orvo::acc_window, c.window);
        EXPECT_EQ(orvo::mag_window, 28);  // the magnetometer window is separate
        // Newest element 0, then the shifted fill: element j = k * (j - 1).
        const int n = c.window;
        // These sums come from the fill formulas alone, so they also catch a wrong shift; the
        // exact sums below start from the stored histories and catch only a different averaging.
        // For N = 10 the roll sum is 0.01 * (0 + ... + 8) = 0.36 and the mean 0.036.
        double roll = 0, pitch = 0, roll_alt = 0, pitch_alt = 0;
        for (int j = 1; j < n; ++j) {
            roll += 0.01 * (j - 1);
            pitch += -0.02 * (j - 1);
            roll_alt += 0.03 * (j - 1);
            pitch_alt += -0.04 * (j - 1);
        }
        EXPECT_NEAR(s.acc_roll_avg, roll / n, 1e-14);
        EXPECT_NEAR(s.acc_pitch_avg, pitch / n, 1e-14);
        EXPECT_NEAR(s.acc_roll_alt_avg, roll_alt / n, 1e-14);
        EXPECT_NEAR(s.acc_pitch_alt_avg, pitch_alt / n, 1e-14);
        // Bit for bit: each element divided by N, added in index order.
        double exact[4] = {0, 0, 0, 0};
        for (int j = 0; j < n; ++j) {
            exact[0] += s.acc_roll_hist[j] / n;
            exact[1] += s.acc_pitch_hist[j] / n;
            exact[2] += s.acc_roll_alt_hist[j] / n;
            exact[3] += s.acc_pitch_alt_hist[j] / n;
        }
        EXPECT_TRUE(same_bits(s.acc_roll_avg, exact[0]));
        EXPECT_TRUE(same_bits(s.acc_pitch_avg, exact[1]));
        EXPECT_TRUE(same_bits(s.acc_roll_alt_avg, exact[2]));
        EXPECT_TRUE(same_bits(s.acc_pitch_alt_avg, exact[3]));
    }
}

TEST(AccMeans, WindowOfOneIsTheNewestSampleAndRegrowsByOne) {
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_223, ORVO_OPT_MAG | ORVO_OPT_ACC);
    s.gyro_rate_norm = 1.5;  // limit 28 / 1.5 * 10 deg/s = 3.26 -> 3
    set_reading(s, gravity(0.1, 0.05));
    Acc_Calc(&s);
    EXPECT_EQ(orvo::acc_window, 3);
    s.gyro_rate_norm = 0;
    // At rate 0 the limit is back at 28, yet the window gains one sample per call.
    for (int32_t expected : {4, 5, 6}) {
        Acc_Calc(&s);
        EXPECT_EQ(orvo::acc_window, expected);
    }
    // Shrinking, unlike growing, takes effect at once: 6 drops to 1 in the next call. The new
    // reading differs from the earlier ones, so an older sample left in the mean would show.
    s.gyro_still_count[0] = 5;
    set_reading(s, gravity(0.3, -0.2));
    Acc_Calc(&s);
    EXPECT_EQ(orvo::acc_window, 1);
    EXPECT_TRUE(same_bits(s.acc_roll_avg, s.acc_roll));
    EXPECT_TRUE(same_bits(s.acc_pitch_avg, s.acc_pitch));
}

TEST(AccSlopes, HalfDifferenceOfTheHistories) {
    reset_windows();
    TrackerState s = make_state(0, ORVO_OPT_MAG | ORVO_OPT_ACC);  // roll keeps its value: the new sample is chosen here
    s.acc_roll = 0.2;
    // After the shift elements 0, 1 and 2 hold 0.2, 0.199 and 0.198, and (0.2 - 0.198) / 2 =
    // 0.001. The slope is per sample, not per second.
    fill(s.acc_roll_hist, [](int j) { return 0.2 - 0.001 * (j + 1); });  // rising 0.001 toward the newest
    set_reading(s, {0.3, 0, -0.95});
    fill(s.acc_pitch_hist, [](int) { return std::asin(0.3); });
    Acc_Calc(&s);
    EXPECT_NEAR(s.acc_roll_rate, 0.001, 1e-15);
    EXPECT_NEAR(s.acc_pitch_rate, 0.0, 1e-16);

    // Zero histories and a level reading give an exact zero.
    TrackerState z = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
    set_reading(z, {0, 0, -1});
    Acc_Calc(&z);
    EXPECT_EQ(z.acc_roll_rate, 0.0);
    EXPECT_EQ(z.acc_pitch_rate, 0.0);
    EXPECT_EQ(z.acc_roll_alt_rate, 0.0);
    EXPECT_EQ(z.acc_pitch_alt_rate, 0.0);

    // Alternate slopes from their own histories.
    TrackerState a = make_state(ORVO_MODE_511, ORVO_OPT_MAG | ORVO_OPT_ACC);
    // Elements 0 and 2 end up as 0 and 0.004, so the slope is (0 - 0.004) / 2 = -0.002.
    fill(a.acc_roll_alt_hist, [](int j) { return 0.002 * (j + 1); });  // falling toward the newest (0)
    set_reading(a, {0, 0, -1});
    Acc_Calc(&a);
    EXPECT_NEAR(a.acc_roll_alt_rate, -0.002, 1e-15);
}

TEST(AccMeans, TenSampleAxisMeans) {
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_222, ORVO_OPT_MAG | ORVO_OPT_ACC);
    for (int j = 0; j < 10; ++j) {
        // The shift pushes out 0.09 and keeps 0 to 0.08, which sum to 0.36; with the new 0.2 the
        // mean is 0.56 / 10 = 0.056.
        s.acc_x_hist[j] = 0.01 * j;
        s.acc_y_hist[j] = -0.5;
        s.acc_z_hist[j] = -1.0;
    }
    set_reading(s, {0.2, -0.5, -1.0});
    Acc_Calc(&s);
    // Element 9 (0.08) is dropped; the newest is 0.2.
    EXPECT_NEAR(s.acc_x_avg, (0.2 + 0.0 + 0.01 + 0.02 + 0.03 + 0.04 + 0.05 + 0.06 + 0.07 + 0.08) / 10, 1e-16);
    EXPECT_NEAR(s.acc_y_avg, -0.5, 1e-15);
    EXPECT_NEAR(s.acc_z_avg, -1.0, 1e-15);
}

TEST(AccVetoes, RateAndTiltTestsInModes222And223) {
    // The tolerance itself must pass and the next double above it must not, so the comparison is a
    // strict "greater than". With a slope of 0 the difference is exactly the gyro rate, free of
    // rounding.
    const double tol = 1.0 * kDeg;  // rate_tolerance_deg = 1
    struct Case {
        int32_t mode;
        double pitch_slope, gyro_pitch;
        double gyro_roll;  // the roll slope is 0
        double orient_roll;
        uint8_t expected;
    } cases[] = {
        {ORVO_MODE_223, 0.03, 0.01, 0, 0, kAllBits & ~2},  // difference 0.02 > 0.01745
        {ORVO_MODE_223, 0.03, 0.013, 0, 0, kAllBits},      // difference 0.017
        {ORVO_MODE_222, 0.03, 0.01, 0, 0, kAllBits},       // no pitch test in 222
        {ORVO_MODE_223, 0, -tol, 0, 0, kAllBits},          // exactly the tolerance
        {ORVO_MODE_223, 0, -std::nextafter(tol, 1.0), 0, 0, kAllBits & ~2},
        {ORVO_MODE_222, 0, 0, tol, 0, kAllBits},
        {ORVO_MODE_222, 0, 0, -std::nextafter(tol, 1.0), 0, kAllBits & ~4},
        {ORVO_MODE_223, 0, 0, 0.02, 0, kAllBits & ~4},
        {ORVO_MODE_222, 0, 0, 0, kHalfPi, kAllBits},  // beyond, not at, pi/2
        {ORVO_MODE_222, 0, 0, 0, 1.6, kAllBits & ~4},
        {ORVO_MODE_223, 0, 0, 0, -1.6, kAllBits & ~4},
        {ORVO_MODE_511, 0.03, 0.01, 0.02, 1.6, kAllBits},  // no slope or tilt test in 511
        {ORVO_MODE_1023, 0.03, 0.01, 0.02, 1.6, kAllBits},
        {0, 0.03, 0.01, 0.02, 1.6, kAllBits},  // other modes touch no bit
    };
    for (const Case& c : cases) {
        reset_windows();
        TrackerState s = make_state(c.mode, ORVO_OPT_MAG | ORVO_OPT_ACC);
        // The high four bits are set as well, to show that Acc_Calc clears its own bits and leaves
        // the rest of the byte alone.
        s.status_bits = 0xF0 | kAllBits;
        // The gyro means are inputs here: Acc_Calc compares its slopes with whatever the record
        // already holds.
        s.gyro_pitch_rate_avg = c.gyro_pitch;
        s.gyro_roll_rate_avg = c.gyro_roll;
        s.orient_roll = c.orient_roll;
        // Without this the mean would be a tenth of 1 g, and the magnitude test would clear all
        // three bits in the 511 and 1023 rows.
        for (double& z : s.acc_z_hist) z = -1.0;  // 1 g on average
        // Pitch history falling by pitch_slope per sample into the past; the new pitch is 0.
        fill(s.acc_pitch_hist, [&](int j) { return -c.pitch_slope * (j + 1); });
        set_reading(s, {0, 0, -1});
        Acc_Calc(&s);
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.pitch_slope << " " << c.gyro_pitch << " " << c.gyro_roll
                                        << " " << c.orient_roll);
        // Confirms that the histories produced the intended slope, so that the bits below are
        // judged on the row's own numbers.
        EXPECT_NEAR(s.acc_pitch_rate, c.pitch_slope, 1e-15);
        EXPECT_EQ(s.status_bits, 0xF0 | c.expected);
    }
}

// The rows bracket the limit from both sides: 4 percent off 1 g passes, 6 percent fails. It is the
// length of the mean vector that counts: (0.6, 0, -0.8) has length 1, while (0.6, 0.6, -0.8) has
// sqrt(1.36) = 1.166.
TEST(AccVetoes, GravityMagnitudeInModes511And1023) {
    struct Case {
        int32_t mode;
        Reading r;
        uint8_t expected;
    } cases[] = {
        {ORVO_MODE_511, {0, 0, -1.06}, 0},
        {ORVO_MODE_1023, {0, 0, -1.06}, 0},
        {ORVO_MODE_1023, {0, 0, -0.94}, 0},
        {ORVO_MODE_511, {0, 0, -1.04}, kAllBits},
        {ORVO_MODE_1023, {0.6, 0, -0.8}, kAllBits},  // tilted, still 1 g
        {ORVO_MODE_1023, {0.6, 0.6, -0.8}, 0},       // 1.166 g
        {ORVO_MODE_222, {0, 0, -1.06}, kAllBits},    // no magnitude test outside 511, 1023
        {0, {0, 0, -1.06}, kAllBits},
    };
    for (const Case& c : cases) {
        reset_windows();
        TrackerState s = make_state(c.mode, ORVO_OPT_MAG | ORVO_OPT_ACC);
        set_reading(s, c.r);
        // Nine calls here and the one below make ten samples; before that, zeros left in the
        // histories pull the mean down.
        for (int i = 0; i < 9; ++i) Acc_Calc(&s);  // fill the 10-sample means
        // Set only after the warm-up, whose diluted means clear the bits in modes 511 and 1023
        // whatever the reading.
        s.status_bits = 0xF0 | kAllBits;
        Acc_Calc(&s);
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.r.x << " " << c.r.y << " " << c.r.z);
        EXPECT_EQ(s.status_bits, 0xF0 | c.expected);
    }
}

TEST(AccVetoes, GravityTestUsesTheTenSampleMeanNotTheReading) {
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
    s.status_bits = kAllBits;
    // The same reading serves both calls, so only the history can account for the different
    // outcomes; judged by itself, 1.06 g would fail both times.
    set_reading(s, {0, 0, -1.06});
    Acc_Calc(&s);  // mean z = -0.106: far from 1 g
    EXPECT_EQ(s.status_bits, 0);
    // After the shift nine of these remain beside the new -1.06: -(9 + 1.06) / 10 = -1.006, within
    // the limit.
    for (int j = 0; j < 10; ++j) s.acc_z_hist[j] = -1.0;
    // Raised again because the call above cleared them.
    s.status_bits = kAllBits;
    Acc_Calc(&s);  // mean z = -1.006
    EXPECT_EQ(s.status_bits, kAllBits);
}

}  // namespace
