// The estimator's own sin, cos and atan2 (no platform libm) against the
// platform's, over whole turns and every quadrant.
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
}

}  // namespace
