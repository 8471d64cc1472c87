// What must not pull the attitude: linear acceleration (read as tilt by a
// plain complementary filter) and a magnetic disturbance (read as heading).
#include <gtest/gtest.h>

#include "ahrs_sim.h"

using namespace ahrs_test;

namespace {

// Level and facing north, the body is shaken back and forth and sideways
// (0.25 g at 0.5 and 0.8 Hz, 25 and 10 cm) for a minute, and lunges forward
// (0.3 g for 0.3 s, then braked): the inclination stays within 2 deg,
// where a filter that trusted the accelerometer would tilt by up to 19 deg.
TEST(LinearAcceleration, NotReadAsTilt) {
    Body body;
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.005), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    for (int k = 0; k < 400; ++k) orvoahrs_update(&ahrs, g, acc, mag, 0.0);
    double worst = 0;
    for (int k = 0; k < 12000; ++k) {
        double t = k * 0.005;
        // positions A (1 - cos wt): starting from rest, no drift
        Vec a{0.25 * kGravity * std::cos(2 * kPi * 0.5 * t), 0.25 * kGravity * std::cos(2 * kPi * 0.8 * t), 0};
        if (t > 30 && t < 30.3) a = {0.3 * kGravity, 0, 0};
        if (t >= 30.3 && t < 30.6) a = {-0.3 * kGravity, 0, 0};
        body.step({0, 0, 0}, 0.005, a, g, acc, mag);
        orvoahrs_update(&ahrs, g, acc, mag, 0.0);
        // after the start, whose half swing is a velocity change the
        // low-pass cannot tell from tilt
        if (t > 5) worst = std::max(worst, inclination_error(estimate(ahrs), body.r));
    }
    EXPECT_LT(worst, 2.0);
}

// Turning slowly about the vertical, a disturbance (a field of 60% of the
// earth's, pointing east) appears for 30 s: the heading is held on the
// gyroscope, the disturbance is reported, and the field is used again after.
TEST(MagneticDisturbance, HeadingHeldOnGyroscope) {
    Body body;
    body.r = from_euler(5 * kDeg, -10 * kDeg, 0);
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    for (int k = 0; k < 1000; ++k) orvoahrs_update(&ahrs, g, acc, mag, 0.0);  // rest: reference and bias
    double worst_during = 0, after = 0;
    int disturbed_samples = 0, used_mag_during = 0, used_mag_after = 0;
    for (int k = 0; k < 8000; ++k) {
        double t = k * 0.01;
        bool on = t >= 20 && t < 50;
        body.mag_offset = on ? Vec{0, 0.6 * 48.0, 0} : Vec{0, 0, 0};
        body.step({0, 0, 0.3 * std::sin(0.5 * t)}, 0.01, {0, 0, 0}, g, acc, mag);
        int s = orvoahrs_update(&ahrs, g, acc, mag, 0.0);
        if (on && t > 21) {
            if (s & ORVOAHRS_MAG_DISTURBED) ++disturbed_samples;
            if (s & ORVOAHRS_USED_MAG) ++used_mag_during;
            worst_during = std::max(worst_during, angle_between(estimate(ahrs), body.r));
        }
        if (t > 52 && (s & ORVOAHRS_USED_MAG)) ++used_mag_after;
        after = angle_between(estimate(ahrs), body.r);
    }
    EXPECT_GE(disturbed_samples, 2890);  // every sample of the disturbance
    EXPECT_EQ(used_mag_during, 0);
    EXPECT_LT(worst_during, 0.5);
    EXPECT_GT(used_mag_after, 2000);
    EXPECT_LT(after, 0.5);
}

// A lasting disturbance is not held for ever: after mag_max_rejection_s the
// field corrects the heading again.
TEST(MagneticDisturbance, HoldIsBounded) {
    Body body;
    OrvoAhrsParams p = default_params();
    p.mag_max_rejection_s = 10.0;
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    for (int k = 0; k < 1000; ++k) orvoahrs_update(&ahrs, g, acc, mag, 0.0);
    body.mag_offset = {0, 0.6 * 48.0, 0};
    body.hold(g, acc, mag);
    int used_held = 0, used_after = 0;
    double held = 0;
    for (int k = 0; k < 1100; ++k) {
        int s = orvoahrs_update(&ahrs, g, acc, mag, 0.0);
        if (k >= 20 && k < 990 && (s & ORVOAHRS_USED_MAG)) ++used_held;  // after the field's short low-pass
        if (k >= 1010 && (s & ORVOAHRS_USED_MAG)) ++used_after;
        if (k == 990) held = angle_between(estimate(ahrs), body.r);
    }
    EXPECT_EQ(used_held, 0);
    EXPECT_EQ(used_after, 90);
    // and the heading moves towards the new field (31 deg off north) again
    EXPECT_LT(held, 0.1);
    EXPECT_GT(angle_between(estimate(ahrs), body.r), 0.5);
}

// A field off its reference but within the limits (a weak magnet nearby:
// norm 6% up, dip 1 deg up, bent 11 deg east) still corrects the heading,
// but more slowly than a sound field would: after 20 s, where a sound field
// would have pulled the heading 89% of the way, less than 70%.
TEST(MagneticDisturbance, SlightlyOffFieldTrustedLess) {
    Body body;
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    for (int k = 0; k < 2000; ++k) orvoahrs_update(&ahrs, g, acc, mag, 0.0);
    body.mag_offset = {0, 4.0, 3.0};
    body.hold(g, acc, mag);
    const double bend = std::atan2(4.0, 48.0 * std::cos(65 * kDeg)) / kDeg;
    int disturbed = 0, used = 0;
    for (int k = 0; k < 2000; ++k) {
        int s = orvoahrs_update(&ahrs, g, acc, mag, 0.0);
        if (s & ORVOAHRS_MAG_DISTURBED) ++disturbed;
        if (s & ORVOAHRS_USED_MAG) ++used;
    }
    double pulled = angle_between(estimate(ahrs), body.r);
    EXPECT_EQ(disturbed, 0);
    EXPECT_EQ(used, 2000);
    EXPECT_GT(pulled, 0.3 * bend);
    EXPECT_LT(pulled, 0.7 * bend);
}

}  // namespace
