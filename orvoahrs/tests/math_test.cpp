// The estimator's own sin, cos, tan and atan2 (no platform libm) against the
// platform's, over whole turns and every quadrant; the quaternion helpers'
// short paths (small angles, near-unit norms) against their general forms.
#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include "ahrs_math.h"
}

namespace {

TEST(AhrsMath, SinCosMatchLibm) {
    double worst = 0;
    for (int k = -200000; k <= 200000; ++k) {
        double x = k * 2.5e-4 + 1e-7 * (k % 7);
        double s, c;
        ahrs_sincos(x, &s, &c);
        worst = std::max({worst, std::fabs(s - std::sin(x)), std::fabs(c - std::cos(x))});
    }
    EXPECT_LT(worst, 1e-15);
    // multiples of pi/2, where x87 loses accuracy
    for (int k = -8; k <= 8; ++k) {
        double x = k * (AHRS_PI / 2), s, c;
        ahrs_sincos(x, &s, &c);
        EXPECT_NEAR(s, std::sin(x), 1e-15) << k;
        EXPECT_NEAR(c, std::cos(x), 1e-15) << k;
    }
}

TEST(AhrsMath, Atan2MatchesLibm) {
    double worst = 0;
    for (int i = -300; i <= 300; ++i) {
        for (int j = -300; j <= 300; ++j) {
            double y = i * 0.0137, x = j * 0.0113;
            worst = std::max(worst, std::fabs(ahrs_atan2(y, x) - std::atan2(y, x)));
        }
    }
    EXPECT_LT(worst, 1e-15);
    EXPECT_EQ(ahrs_atan2(0.0, 0.0), 0.0);
    EXPECT_NEAR(ahrs_atan2(0.0, -1.0), AHRS_PI, 1e-16);
    EXPECT_NEAR(ahrs_atan2(1e-300, 1.0), 1e-300, 1e-310);
    EXPECT_NEAR(ahrs_atan2(1.0, 1e-300), AHRS_PI / 2, 1e-16);
    EXPECT_TRUE(std::isnan(ahrs_atan2(std::nan(""), 1.0)));
    EXPECT_TRUE(std::isnan(ahrs_atan2(1.0, std::nan(""))));
}

// Both sides of the series' ranges (0.01, 1/16) and the general form beyond.
TEST(AhrsMath, TanMatchesLibm) {
    double worst = 0;
    for (int k = 0; k <= 150000; ++k) {
        double x = k * 1e-5 + 1e-9 * (k % 7);
        worst = std::max(worst, std::fabs(ahrs_tan(x) - std::tan(x)) / std::max(1.0, std::tan(x)));
    }
    EXPECT_LT(worst, 1e-15);
}

double quat_distance(const double a[4], const double b[4]) {
    double d = 0, s = 0;
    for (int i = 0; i < 4; ++i) d += (a[i] - b[i]) * (a[i] - b[i]), s += (a[i] + b[i]) * (a[i] + b[i]);
    return std::sqrt(std::min(d, s));
}

// Turns of every size about several axes, across the series' limit (0.125 rad).
TEST(AhrsMath, RotationVectorMatchesLibm) {
    const double axes[][3] = {{1, 0, 0}, {0, 0.6, -0.8}, {0.48, -0.6, 0.64}};
    double worst = 0;
    for (const auto& u : axes) {
        for (int k = 0; k <= 4000; ++k) {
            double angle = k * 1e-3 + 1e-7 * (k % 3);
            double w[3] = {u[0] * angle, u[1] * angle, u[2] * angle}, q[4];
            ahrs_quat_from_rotvec(w, q);
            double c = std::cos(0.5 * angle), s = std::sin(0.5 * angle);
            double ref[4] = {c, s * u[0], s * u[1], s * u[2]};
            worst = std::max(worst, quat_distance(q, ref));
        }
    }
    EXPECT_LT(worst, 1e-15);
}

// Directions near up (a correction's small turns) and far from it (the first
// sample's), of several lengths; straight down is a half turn.
TEST(AhrsMath, RotationToUpTurnsAnyDirectionUp) {
    double worst_dir = 0, worst_norm = 0;
    for (int i = -40; i <= 40; ++i) {
        for (int j = -40; j <= 40; ++j) {
            for (double len : {1e-3, 1.0, 9.81}) {
                double tilt = (i * i + j * j < 25 ? 1e-4 : 0.05) * std::hypot(i, j), az = std::atan2(j, i);
                double u[3] = {len * std::sin(tilt) * std::cos(az), len * std::sin(tilt) * std::sin(az),
                               -len * std::cos(tilt)};
                double q[4], r[3];
                ahrs_quat_to_up(u, q);
                ahrs_rotate(q, u, r);
                worst_dir =
                    std::max({worst_dir, std::fabs(r[0]) / len, std::fabs(r[1]) / len, std::fabs(r[2] / len + 1.0)});
                worst_norm = std::max(worst_norm, std::fabs(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] - 1));
            }
        }
    }
    EXPECT_LT(worst_dir, 1e-14);
    EXPECT_LT(worst_norm, 1e-15);
    const double down[3] = {0, 0, 2.0};
    double q[4], r[3];
    ahrs_quat_to_up(down, q);
    ahrs_rotate(q, down, r);
    EXPECT_NEAR(r[2], -2.0, 1e-15);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-15);
}

// Near-unit products take the Newton step, others the division; both end at
// unit length in the same direction, and zero becomes the identity.
TEST(AhrsMath, RenormaliseMatchesNormalise) {
    for (double scale : {1.0 + 2e-16, 1.0 - 3e-12, 1.0 + 4e-9, 1.0 - 1e-6, 2.5, 1e-3}) {
        double q[4] = {0.5 * scale, -0.1 * scale, 0.7 * scale, 0.5 * scale};
        double n[4] = {q[0], q[1], q[2], q[3]};
        ahrs_qrenormalise(q);
        ahrs_qnormalise(n);
        EXPECT_LT(quat_distance(q, n), 3e-16) << scale;
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 4e-16) << scale;
    }
    double z[4] = {0, 0, 0, 0};
    ahrs_qrenormalise(z);
    EXPECT_EQ(z[0], 1.0);
    EXPECT_EQ(z[1] + z[2] + z[3], 0.0);
}

}  // namespace
