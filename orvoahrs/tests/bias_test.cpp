// Gyroscope bias learned on a simulated biased gyroscope: fast at rest,
// slower in motion, and the attitude it keeps with the magnetometer off.
#include <gtest/gtest.h>

#include "ahrs_sim.h"

using namespace ahrs_test;

namespace {

const Vec kBias{0.6 * kDeg, -0.4 * kDeg, 0.8 * kDeg};

double bias_error_deg_s(const OrvoAhrs& ahrs) {
    double b[3];
    orvoahrs_gyro_bias(&ahrs, b);
    double e = 0;
    for (int i = 0; i < 3; ++i) e += (b[i] - kBias[i]) * (b[i] - kBias[i]);
    return std::sqrt(e) / kDeg;
}

TEST(Bias, LearnedAtRestWithinSeconds) {
    Body body;
    body.r = from_euler(10 * kDeg, -20 * kDeg, 30 * kDeg);
    body.gyro_bias = kBias;
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    int status = 0;
    for (int k = 0; k < 1000; ++k) status = orvoahrs_update(&ahrs, g, acc, nullptr, 0.0);
    EXPECT_TRUE(status & ORVOAHRS_REST);
    EXPECT_LT(bias_error_deg_s(ahrs), 0.02);
    // 6-axis heading: with the bias learned it no longer drifts
    double yaw0, yaw1;
    orvoahrs_euler(&ahrs, nullptr, nullptr, &yaw0);
    for (int k = 0; k < 6000; ++k) orvoahrs_update(&ahrs, g, acc, nullptr, 0.0);
    orvoahrs_euler(&ahrs, nullptr, nullptr, &yaw1);
    EXPECT_LT(std::fabs(yaw1 - yaw0) / kDeg, 0.3);
}

// Never at rest: turning through many attitudes, the horizontal bias parts
// are seen by the accelerometer in turn; after a few minutes the whole bias
// is known and the inclination stays right.
TEST(Bias, LearnedInMotion) {
    Body body;
    body.gyro_bias = kBias;
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    orvoahrs_update(&ahrs, g, acc, nullptr, 0.0);
    double worst_late_incl = 0;
    int rest_seen = 0;
    for (int k = 0; k < 60000; ++k) {
        double t = k * 0.01;
        Vec rate{0.5 * std::sin(0.31 * t), 0.4 * std::cos(0.23 * t), 0.6 * std::sin(0.17 * t + 1)};
        body.step(rate, 0.01, {0, 0, 0}, g, acc, mag);
        if (orvoahrs_update(&ahrs, g, acc, nullptr, 0.0) & ORVOAHRS_REST) ++rest_seen;
        if (t > 300) worst_late_incl = std::max(worst_late_incl, inclination_error(estimate(ahrs), body.r));
    }
    EXPECT_EQ(rest_seen, 0);
    EXPECT_LT(bias_error_deg_s(ahrs), 0.1);
    EXPECT_LT(worst_late_incl, 0.2);
}

// Learned at rest, then carried through hand motion with large slow linear
// accelerations (which the accelerometer's low-pass does not fully average
// out) and some turning: the motion measurement is trusted less there, so
// the bias stays near what rest taught.
TEST(Bias, KeptThroughLinearAcceleration) {
    Body body;
    body.r = from_euler(5 * kDeg, -10 * kDeg, 0.0);
    body.gyro_bias = kBias;
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.008), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    for (int k = 0; k < 3750; ++k) orvoahrs_update(&ahrs, g, acc, nullptr, 0.0);
    ASSERT_LT(bias_error_deg_s(ahrs), 0.02);
    double sum2 = 0.0, worst = 0.0;
    const int n = 15000;
    for (int k = 0; k < n; ++k) {
        double t = k * 0.008, w = 2.0 * kPi;
        Vec a{3.0 * std::sin(w * 0.23 * t), 3.0 * std::cos(w * 0.31 * t), 1.5 * std::sin(w * 0.41 * t)};
        Vec rate{0.2 * std::sin(w * 0.13 * t), 0.2 * std::cos(w * 0.19 * t), 0.5 * std::sin(w * 0.07 * t)};
        body.step(rate, 0.008, a, g, acc, mag);
        orvoahrs_update(&ahrs, g, acc, nullptr, 0.0);
        double e = bias_error_deg_s(ahrs);
        sum2 += e * e;
        worst = std::max(worst, e);
    }
    EXPECT_LT(std::sqrt(sum2 / n), 0.03);
    EXPECT_LT(worst, 0.06);
}

// The first seconds, at rest but not yet taken for rest: a noisy
// accelerometer moves the start's running mean, and the inclination with it,
// by much more per sample than any bias would; none of it is learned as bias.
TEST(Bias, NothingLearnedFromTheStartsNoise) {
    Body body;
    body.r = from_euler(3 * kDeg, -2 * kDeg, 0.0);
    body.gyro_bias = kBias;
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
    double g[3], acc[3], mag[3];
    unsigned state = 12345u;
    auto noise = [&state]() {  // uniform, +-0.01 g
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.02 * kGravity;
    };
    double start[3] = {0, 0, 0}, worst = 0.0;
    for (int k = 0; k < 140; ++k) {  // 1.4 s: before rest is found
        body.hold(g, acc, mag);
        for (double& a : acc) a += noise();
        EXPECT_FALSE(orvoahrs_update(&ahrs, g, acc, nullptr, 0.0) & ORVOAHRS_REST) << k;
        double b[3];
        orvoahrs_gyro_bias(&ahrs, b);
        for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(b[i] - start[i]) / kDeg);
    }
    EXPECT_LT(worst, 0.01);
}

}  // namespace
