// Mz_Calc and Mag_Calc: vertical component, headings, histories, means, veto.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "constants.h"
#include "memo.h"
#include "orvomath.h"
#include "euler_rotation.h"
#include "test_support.h"
#include "window_counter.h"

namespace {

using orvo_test::make_state;
using orvo_test::reset_windows;
using orvo_test::same_bits;

using orvo::kPi;
using orvo::kTwoPi;
constexpr double kDeg = orvo::kDegToRad;
constexpr double kThreeDeg = 0.052359877559829834;

using Vec = orvo_testkit::Vec3;

// Body-frame reading of the world vector w for either frame's angles.
Vec body(Vec w, double roll, double pitch, double yaw) {
    return orvo_testkit::to_body(orvo_testkit::primary_rotation(roll, pitch, yaw), w);
}
Vec body_alt(Vec w, double roll, double pitch, double yaw) {
    return orvo_testkit::to_body(orvo_testkit::alternate_rotation(roll, pitch, yaw), w);
}

// Field pointing north and down at 60 degrees of inclination, strength 50.
const Vec kField{50 * std::cos(60 * kDeg), 0, 50 * std::sin(60 * kDeg)};

double angle_diff(double a, double b) { return std::remainder(a - b, 2 * M_PI); }

template <typename F>
void fill(double (&h)[28], F f) {
    for (int j = 0; j < 28; ++j) h[j] = f(j);
}

TEST(MzCalc, LearnsTheFieldOnlyWhileLevel) {
    struct Case {
        double acc_pitch, acc_roll;
        bool learns;
    } cases[] = {
        {0, 0, true},          {2.9 * kDeg, 2.9 * kDeg, true}, {-2.9 * kDeg, -2.9 * kDeg, true},
        {kThreeDeg, 0, false},  // exactly 3 deg
        {0, kThreeDeg, false}, {-kThreeDeg, 0, false},         {0, -kThreeDeg, false},
        {0.2, 0, false},
    };
    for (const Case& c : cases) {
        TrackerState s = make_state(ORVO_MODE_222, ORVO_OPT_MAG | ORVO_OPT_ACC);  // inclination 60 deg
        s.acc_pitch = c.acc_pitch;
        s.acc_roll = c.acc_roll;
        s.mag_field_strength = 4.0;
        s.mag_x = 3;
        s.mag_y = -4;  // horizontal 5, total 5 / cos 60 = 10
        Mz_Calc(&s);
        SCOPED_TRACE(testing::Message() << c.acc_pitch << " " << c.acc_roll);
        if (c.learns) {
            EXPECT_NEAR(s.mag_field_strength, 4.0 + 0.02 * (10.0 - 4.0), 1e-13);
        } else {
            EXPECT_EQ(s.mag_field_strength, 4.0);
        }
    }
}

TEST(MzCalc, SignAndSizeOfTheVerticalComponent) {
    struct Case {
        double field;  // learned strength (device tilted: no learning)
        double x, y;
        double roll, pitch, yaw;  // orientation for the sign
        double offset;
        double limit;
        double expected;  // expected mag_z
    } cases[] = {
        {13, 3, 4, 0, 0, 0, 0, -0.1, 12},  // phi = 0 above the limit: +
        {13, 3, 4, 0, 0, 0, 0, 0.0, -12},  // phi equal to the limit: -
        {13, 3, 4, 0, 0, 0, 0, 1e-12, -12},
        {13, 3, 4, 0, 0.5, 0, 0, 0.49, 12},  // phi = pitch when level in roll and heading 0
        {13, 3, 4, 0, 0.5, 0, 0, 0.51, -12},
        {13, 3, 4, 0.4, 0, 1.0, 0.5707963267948966, 0.39, 12},  // heading + offset = pi/2: phi = roll
        {13, 3, 4, 0.4, 0, 1.0, 0.5707963267948966, 0.41, -12},
        {13, 3, 4, 0.4, 0, 1.0, -0.5707963267948966, 0.39, -12},  // heading + offset = 0.43: phi = 0.17
        {5, 3, 4, 0, 0, 0, 0, -0.1, 0.0},                         // h = F: zero with the sign
        {5, 3, 4, 0, 0, 0, 0, 0.1, -0.0},
        {4.99, 3, 4, 0, 0, 0, 0, -0.1, 0.0},  // h > F
        {0, 0.001, 0, 0, 0, 0, 0, 0.1, 0.0},  // never learned
    };
    for (const Case& c : cases) {
        TrackerState s = make_state(ORVO_MODE_223, ORVO_OPT_MAG | ORVO_OPT_ACC);
        s.acc_pitch = 0.3;  // not level
        s.mag_field_strength = c.field;
        s.mag_x = c.x;
        s.mag_y = c.y;
        s.mag_z = 99;
        s.orient_roll = c.roll;
        s.orient_pitch = c.pitch;
        s.orient_yaw = c.yaw;
        s.mag_heading_offset = c.offset;
        s.mag_z_sign_limit = c.limit;
        Mz_Calc(&s);
        SCOPED_TRACE(testing::Message() << c.field << " " << c.roll << " " << c.pitch << " " << c.yaw << " " << c.offset
                                        << " " << c.limit);
        EXPECT_NEAR(s.mag_z, c.expected, 1e-12);
        EXPECT_EQ(std::signbit(s.mag_z), std::signbit(c.expected));
        EXPECT_EQ(s.mag_field_strength, c.field);
    }
}

// The sign from the cached sine of the limit (caches on) is the sign from
// the arcsine (caches off), around the limit and on either side of the
// range where the sine decides: pitch at the limit plus small steps, with
// roll and heading 0 (the arcsine's argument is then sin(pitch)).
TEST(MzCalc, SignFromTheCachedSineIsTheSignFromTheArcsine) {
    const double limits[] = {-0.5235987755982988,
                             0.0,
                             0.3,
                             1.0,
                             std::nextafter(1.0, 2.0),
                             -1.2,
                             1.5,
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::infinity()};
    const double steps[] = {0, 1e-15, -1e-15, 1e-12, -1e-12, 1e-7, -1e-7, 9.5e-7, -9.5e-7, 1e-6, -1e-6, 1e-3, -1e-3};
    int differ_from_limit_sign = 0;
    for (const double limit : limits) {
        for (const double step : steps) {
            for (const double pitch : {limit + step, std::nextafter(limit, 9.0) + step, 1.12, -1.2}) {
                double mag_z[2];
                for (const bool off : {false, true}) {
                    orvo::turn_memos_off(off);
                    TrackerState s = make_state(ORVO_MODE_222, ORVO_OPT_MAG | ORVO_OPT_ACC);
                    s.acc_pitch = 0.3;  // not level
                    s.mag_field_strength = 13;
                    s.mag_x = 3;
                    s.mag_y = 4;
                    s.orient_pitch = pitch;
                    s.mag_z_sign_limit = limit;
                    Mz_Calc(&s);
                    mag_z[off] = s.mag_z;
                }
                orvo::turn_memos_off(false);
                EXPECT_TRUE(same_bits(mag_z[0], mag_z[1])) << "limit " << limit << " pitch " << pitch;
                differ_from_limit_sign += (mag_z[1] > 0) != (pitch > limit);
            }
        }
    }
    // The arcsine of the rounded sine decides some of the cases a step of 1e-15 away.
    EXPECT_GT(differ_from_limit_sign, 0);
}

TEST(MzCalc, ReconstructsTheBodyVerticalComponent) {
    // With the field learned and the sign limit at minus the inclination, the
    // reconstructed z equals the true body-frame reading.
    const struct {
        double roll, pitch, yaw;
    } attitudes[] = {{0, 0, 0}, {0.3, -0.2, 1.0}, {-0.5, 0.4, -2.5}, {0.2, 1.2, 0.5}, {0.1, -1.3, 3.0}, {0.1, -1.3, 0}};
    for (const auto& a : attitudes) {
        TrackerState s = make_state(ORVO_MODE_222, ORVO_OPT_MAG | ORVO_OPT_ACC);
        s.acc_pitch = 1.0;  // keep the strength as set
        s.mag_field_strength = 50;
        s.mag_z_sign_limit = -60 * kDeg;
        s.orient_roll = a.roll;
        s.orient_pitch = a.pitch;
        s.orient_yaw = a.yaw;
        const Vec m = body(kField, a.roll, a.pitch, a.yaw);
        s.mag_x = m.x;
        s.mag_y = m.y;
        Mz_Calc(&s);
        EXPECT_NEAR(s.mag_z, m.z, 1e-9) << a.roll << " " << a.pitch << " " << a.yaw;
    }
}

TEST(MagHeading, TiltCompensatedInBothFrames) {
    const struct {
        double roll, pitch, yaw, offset;
    } cases[] = {
        {0, 0, 0, 0},       {0, 0, 1.0, 0},         {0.3, -0.2, 1.0, 0},   {-0.5, 0.4, -2.5, 0.2},
        {0.2, 1.0, 3.0, 0}, {1.2, 0.3, -1.5, -0.4}, {0.1, 0.1, 3.1, -0.2},
    };
    for (const auto& c : cases) {
        reset_windows();
        TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
        s.mag_heading_offset = c.offset;
        const Vec m = body(kField, c.roll, c.pitch, c.yaw);
        s.mag_x = m.x;
        s.mag_y = m.y;
        s.mag_z = m.z;
        s.acc_roll_avg = c.roll;
        s.acc_pitch_avg = c.pitch;
        // Alternate angles of the same rotation: R = Rz Ry Rx = Rz' Rx Ry.
        const double r20 = -std::sin(c.pitch), r21 = std::cos(c.pitch) * std::sin(c.roll),
                     r22 = std::cos(c.pitch) * std::cos(c.roll);
        const double alt_pitch = std::asin(r21);
        const double alt_roll = std::atan2(-r20, r22);
        const double r01 = std::cos(c.yaw) * std::sin(c.pitch) * std::sin(c.roll) - std::sin(c.yaw) * std::cos(c.roll);
        const double r11 = std::sin(c.yaw) * std::sin(c.pitch) * std::sin(c.roll) + std::cos(c.yaw) * std::cos(c.roll);
        const double alt_yaw = std::atan2(-r01, r11);
        // The decomposition describes the same rotation: the same body reading.
        const Vec m_alt = body_alt(kField, alt_roll, alt_pitch, alt_yaw);
        ASSERT_NEAR(m_alt.x, m.x, 1e-12);
        ASSERT_NEAR(m_alt.y, m.y, 1e-12);
        ASSERT_NEAR(m_alt.z, m.z, 1e-12);
        s.acc_roll_alt_avg = alt_roll;
        s.acc_pitch_alt_avg = alt_pitch;
        Mag_Calc(&s);
        SCOPED_TRACE(testing::Message() << c.roll << " " << c.pitch << " " << c.yaw << " " << c.offset);
        EXPECT_NEAR(angle_diff(s.mag_heading, c.yaw - c.offset), 0, 1e-12);
        EXPECT_NEAR(angle_diff(s.mag_heading_alt, alt_yaw - c.offset), 0, 1e-12);
        EXPECT_LE(std::abs(s.mag_heading), kPi);
        EXPECT_LE(std::abs(s.mag_heading_alt), kPi);
        EXPECT_EQ(s.mag_z, m.z);  // a caller input in 1023
    }
}

TEST(MagHeading, WrapIsOneStepWhereThatSufficesAndKeepsPi) {
    // Level, field along x: atan2(0, 1) = 0, so the heading is -0 - offset exactly.
    struct Case {
        double offset, expected;
    } cases[] = {
        {-3.5, 3.5 - kTwoPi},
        {3.5, -3.5 + kTwoPi},
        {-kPi, kPi},
        {kPi, -kPi},
        {-10.0, 10.0 - kTwoPi - kTwoPi},  // one step leaves it above pi: whole turns off
        {-1.0, 1.0},
        {-1e6, std::fmod(1e6, kTwoPi) - kTwoPi},
    };
    for (const Case& c : cases) {
        for (int32_t mode : {0, ORVO_MODE_511}) {
            reset_windows();
            TrackerState s = make_state(mode, ORVO_OPT_MAG | ORVO_OPT_ACC);
            s.mag_x = 1;
            s.mag_heading_offset = c.offset;
            Mag_Calc(&s);
            SCOPED_TRACE(testing::Message() << mode << " " << c.offset);
            EXPECT_TRUE(same_bits(s.mag_heading, c.expected)) << s.mag_heading;
            if (mode == ORVO_MODE_511) {
                EXPECT_TRUE(same_bits(s.mag_heading_alt, c.expected)) << s.mag_heading_alt;
            }
        }
    }
}

TEST(MagHistory, StaysContinuousAcrossPiAndTheMeanWrapsOnce) {
    reset_windows();
    TrackerState s = make_state(0, ORVO_OPT_MAG | ORVO_OPT_ACC);
    s.mag_heading_hist[0] = 3.10;  // becomes element 1
    s.gyro_still_count[0] = 12;    // window 2
    s.mag_x = 1;
    s.mag_heading_offset = 3.12;  // new heading -3.12
    Mag_Calc(&s);
    EXPECT_EQ(orvo::mag_window, 2);
    EXPECT_EQ(s.mag_heading_hist[0], -3.12);
    EXPECT_EQ(s.mag_heading_hist[1], 3.10 - kTwoPi);
    for (int j = 2; j < 28; ++j) EXPECT_EQ(s.mag_heading_hist[j], 0.0);
    const double mean = -3.12 / 2 + (3.10 - kTwoPi) / 2;  // about -3.1516
    EXPECT_LT(mean, -kPi);
    EXPECT_EQ(s.mag_heading_avg, mean + kTwoPi);  // about 3.1316, never near 0
    EXPECT_NEAR(s.mag_heading_avg, 3.1316, 1e-4);
}

TEST(MagHistory, WholeHistoryIsUnwrappedAroundTheNewest) {
    reset_windows();
    TrackerState s = make_state(0, ORVO_OPT_MAG | ORVO_OPT_ACC);
    // Older headings alternate around +pi, some stored unwrapped past it.
    fill(s.mag_heading_hist, [](int j) { return j % 2 ? 3.0 : -3.0; });
    s.mag_heading_hist[5] = 3.3;
    s.mag_x = 1;
    s.mag_heading_offset = -3.05;  // newest 3.05
    Mag_Calc(&s);
    for (int j = 0; j < 28; ++j) {
        const double original = j == 0 ? 3.05 : j == 6 ? 3.3 : (j % 2 ? -3.0 : 3.0);
        // Only the headings more than pi below the newest move, by the library's 2 pi.
        EXPECT_EQ(s.mag_heading_hist[j], original == -3.0 ? -3.0 + kTwoPi : original) << j;
        EXPECT_LE(std::abs(s.mag_heading_hist[j] - 3.05), kPi) << j;
    }
}

TEST(MagWindow, MeanOverTheMagnetometerWindow) {
    struct Case {
        int32_t start;
        double rate_norm;
        uint8_t still, still_alt, alt_frame;
        int32_t window;
    } cases[] = {
        {28, 0.0, 0, 0, 0, 28},
        {28, 0.17453292519943278, 0, 0, 0, 28},  // exactly 10 deg/s
        {28, 0.2617993877991492, 0, 0, 0, 18},
        {28, 5.0, 0, 0, 0, 1},
        {3, 0.0, 0, 0, 0, 4},  // regrowth after a shrink
        {27, 0.0, 0, 0, 0, 28},
        {28, 0.0, 11, 0, 0, 1},
        {28, 0.0, 12, 0, 0, 2},
        {28, 0.0, 38, 0, 0, 28},
        {28, 5.0, 38, 0, 0, 28},   // stillness overrides the rate limit
        {28, 0.0, 0, 15, 1, 5},    // the alternate frame leads
        {28, 0.0, 200, 0, 0, 28},  // a caller count past the ceiling still stays within the history
    };
    for (const Case& c : cases) {
        reset_windows();
        orvo::mag_window = c.start;
        TrackerState s = make_state(0, ORVO_OPT_MAG | ORVO_OPT_ACC);
        s.gyro_rate_norm = c.rate_norm;
        s.gyro_still_count[0] = c.still;
        s.gyro_still_count[3] = c.still_alt;
        s.euler_alt_frame = c.alt_frame;
        fill(s.mag_heading_hist, [](int j) { return 0.01 * j; });
        s.mag_x = 1;
        s.mag_heading_offset = 0.01;  // newest -0.01
        Mag_Calc(&s);
        SCOPED_TRACE(testing::Message() << c.start << " " << c.rate_norm << " " << int(c.still));
        EXPECT_EQ(orvo::mag_window, c.window);
        EXPECT_EQ(orvo::acc_window, 28);
        double sum = -0.01;
        for (int j = 1; j < c.window; ++j) sum += 0.01 * (j - 1);
        EXPECT_NEAR(s.mag_heading_avg, sum / c.window, 1e-15);
        double exact = 0;
        for (int j = 0; j < c.window; ++j) exact += s.mag_heading_hist[j] / c.window;
        EXPECT_TRUE(same_bits(s.mag_heading_avg, exact));
    }
}

TEST(MagWindow, ShrinksWithAFastTurnAndGrowsBackByOne) {
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_223, ORVO_OPT_MAG | ORVO_OPT_ACC);
    s.mag_x = 1;
    s.gyro_rate_norm = 1.5;  // limit 3
    Mag_Calc(&s);
    EXPECT_EQ(orvo::mag_window, 3);
    s.gyro_rate_norm = 0;
    for (int32_t expected : {4, 5, 6, 7}) {
        Mag_Calc(&s);
        EXPECT_EQ(orvo::mag_window, expected);
    }
    s.gyro_rate_norm = 0.5;  // limit 9
    for (int32_t expected : {8, 9, 9}) {
        Mag_Calc(&s);
        EXPECT_EQ(orvo::mag_window, expected);
    }
}

TEST(MagRate, HalfDifferenceSlopeOfBothHistories) {
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
    fill(s.mag_heading_hist, [](int j) { return 0.5 - 0.001 * (j + 1); });
    fill(s.mag_heading_alt_hist, [](int j) { return 0.5 + 0.002 * (j + 1); });
    s.mag_x = 1;
    s.mag_heading_offset = -0.5;  // newest 0.5 in both frames
    Mag_Calc(&s);
    EXPECT_NEAR(s.mag_heading_rate, 0.001, 1e-15);
    EXPECT_NEAR(s.mag_heading_alt_rate, -0.002, 1e-15);
}

TEST(MagAlternate, MeanSpansAll28SamplesAndWrapsOnce) {
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_511, ORVO_OPT_MAG | ORVO_OPT_ACC);
    s.gyro_still_count[0] = 11;  // primary window 1; the alternate mean ignores it
    fill(s.mag_heading_alt_hist, [](int) { return 3.1; });
    s.mag_x = 1;
    s.mag_heading_offset = 3.1;  // newest -3.1
    Mag_Calc(&s);
    EXPECT_EQ(orvo::mag_window, 1);
    EXPECT_EQ(s.mag_heading_avg, s.mag_heading);
    double mean = 0;
    for (int j = 0; j < 28; ++j) {
        const double expected = j == 0 ? -3.1 : 3.1 - kTwoPi;
        EXPECT_EQ(s.mag_heading_alt_hist[j], expected) << j;
        mean += expected * 0.03571428571428571;
    }
    EXPECT_LT(mean, -kPi);
    EXPECT_EQ(s.mag_heading_alt_avg, mean + kTwoPi);
}

TEST(MagAlternate, MeanTermsUseTheStatedFactor) {
    // A history whose sum of element * 0.03571428571428571 differs from the
    // sum of element / 28 in the last bit.
    reset_windows();
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC);
    fill(s.mag_heading_alt_hist, [](int j) { return 0.2 + 0.11 * (j + 1); });
    s.mag_x = 1;
    s.mag_heading_offset = -0.2;  // newest 0.2
    Mag_Calc(&s);
    double by_factor = 0, by_division = 0;
    for (int j = 0; j < 28; ++j) {
        const double e = 0.2 + 0.11 * j;
        ASSERT_EQ(s.mag_heading_alt_hist[j], e) << j;
        by_factor += e * 0.03571428571428571;
        by_division += e / 28;
    }
    ASSERT_NE(by_factor, by_division);
    EXPECT_EQ(s.mag_heading_alt_avg, by_factor);
}

TEST(MagModes, WhatEachModeTouches) {
    struct Case {
        int32_t mode;
        bool mz;   // Mz_Calc runs
        bool alt;  // alternate frame kept
    } cases[] = {{ORVO_MODE_222, true, false},
                 {ORVO_MODE_223, true, false},
                 {ORVO_MODE_511, false, true},
                 {ORVO_MODE_1023, false, true},
                 {0, false, false}};
    for (const Case& c : cases) {
        reset_windows();
        TrackerState s = make_state(c.mode, ORVO_OPT_MAG | ORVO_OPT_ACC);
        s.mag_x = 3;
        s.mag_y = 4;
        s.mag_z = 7;
        s.mag_field_strength = 13;  // level: learning moves it toward 10
        s.mag_heading_alt = 9;
        s.mag_heading_alt_avg = 9;
        s.mag_heading_alt_rate = 9;
        s.mag_heading_alt_hist[0] = 9;
        Mag_Calc(&s);
        SCOPED_TRACE(c.mode);
        if (c.mz) {
            EXPECT_NE(s.mag_field_strength, 13.0);
            EXPECT_NE(s.mag_z, 7.0);
        } else {
            EXPECT_EQ(s.mag_field_strength, 13.0);
            EXPECT_EQ(s.mag_z, 7.0);
        }
        // Level: the heading is -atan2(y, x) with the z actually used.
        EXPECT_NEAR(s.mag_heading, -std::atan2(4.0, 3.0), 1e-15);
        EXPECT_EQ(s.mag_heading_hist[0], s.mag_heading);
        if (c.alt) {
            EXPECT_NEAR(s.mag_heading_alt, -std::atan2(4.0, 3.0), 1e-15);
            EXPECT_EQ(s.mag_heading_alt_hist[0], s.mag_heading_alt);
            EXPECT_EQ(s.mag_heading_alt_hist[1], 9 - kTwoPi);  // unwrapped around the newest
        } else {
            EXPECT_EQ(s.mag_heading_alt, 9.0);
            EXPECT_EQ(s.mag_heading_alt_avg, 9.0);
            EXPECT_EQ(s.mag_heading_alt_rate, 9.0);
            EXPECT_EQ(s.mag_heading_alt_hist[0], 9.0);
        }
    }
}

TEST(MagVeto, HeadingRateAgainstTheLeadingFrame) {
    const double tol = 1.0 * kDeg;
    const double above = std::nextafter(tol, 1.0);
    struct Case {
        int32_t mode;
        uint8_t alt_frame;
        double gyro_yaw, alt_rate, gyro_yaw_alt;  // the primary heading rate is 0
        bool cleared;
    } cases[] = {
        {ORVO_MODE_222, 0, tol, 0, 0, false},  // exactly the tolerance
        {ORVO_MODE_222, 0, -tol, 0, 0, false},      {ORVO_MODE_222, 0, above, 0, 0, true},
        {ORVO_MODE_223, 0, -above, 0, 0, true},     {ORVO_MODE_223, 0, 0.02, 0, 0, true},
        {ORVO_MODE_223, 1, 0.5, 0.05, 0.05, false},  // alternate leads: its last rate and increment
        {ORVO_MODE_222, 1, 0, 0.05, 0.03, true},    {ORVO_MODE_223, 1, 0.5, tol, 0, false},
        {ORVO_MODE_511, 0, 0.5, 0, 0, false},  // no check outside 222 and 223
        {ORVO_MODE_1023, 1, 0.5, 0.5, -0.5, false}, {0, 0, 0.5, 0, 0, false},
    };
    for (const Case& c : cases) {
        reset_windows();
        TrackerState s = make_state(c.mode, ORVO_OPT_MAG | ORVO_OPT_ACC);
        s.status_bits = 0xF7;
        s.mag_x = 1;  // level, heading 0 every sample: slope exactly 0
        s.euler_alt_frame = c.alt_frame;
        s.gyro_yaw_rate_avg = c.gyro_yaw;
        s.mag_heading_alt_rate = c.alt_rate;
        s.gyro_yaw_rate_alt_avg = c.gyro_yaw_alt;
        Mag_Calc(&s);
        SCOPED_TRACE(testing::Message() << c.mode << " " << int(c.alt_frame) << " " << c.gyro_yaw);
        if (ORVO_ARCSINE_MODE(c.mode)) {
            EXPECT_EQ(s.mag_heading_rate, 0.0);
            EXPECT_EQ(s.mag_heading_alt_rate, c.alt_rate);  // not refreshed in these modes
        }
        EXPECT_EQ(s.status_bits, c.cleared ? 0xF6 : 0xF7);
    }
}

}  // namespace
