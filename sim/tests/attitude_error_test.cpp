#include <gtest/gtest.h>

#include <cmath>

#include "attitude_error.h"

namespace rig {
namespace {

TEST(AttitudeError, WrapsAcrossPlusMinusPiAndTakesRmsAndMax) {
    AttitudeErrorStats stats;
    const double d = kDegToRad;
    stats.add({179 * d, 0, 0}, {-179 * d, 0, 0});  // yaw error 2 deg, not 358
    stats.add({0, 10 * d, 0}, {0, 6 * d, 0});      // pitch -4
    stats.add({0, 0, -170 * d}, {0, 0, 175 * d});  // roll -15
    const AttitudeErrorReport r = stats.report();
    EXPECT_EQ(r.samples, 3u);
    EXPECT_NEAR(r.yaw.rms, 2 * d / std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(r.yaw.max, 2 * d, 1e-12);
    EXPECT_NEAR(r.pitch.max, 4 * d, 1e-12);
    EXPECT_NEAR(r.roll.max, 15 * d, 1e-12);
    EXPECT_NEAR(r.roll.rms, 15 * d / std::sqrt(3.0), 1e-12);
    // A single-axis error is the whole rotation between the two attitudes.
    EXPECT_NEAR(r.total.max, 15 * d, 1e-9);
}

TEST(AttitudeError, TotalAngleSeesThroughEulerAmbiguity) {
    // (yaw, pitch, roll) and (yaw + 180, 180 - pitch, roll + 180) are one attitude.
    AttitudeErrorStats stats;
    stats.add({0.3, 0.4, 0.5}, {0.3 + kPi, kPi - 0.4, 0.5 + kPi});
    const AttitudeErrorReport r = stats.report();
    EXPECT_NEAR(r.total.max, 0.0, 1e-7);
    EXPECT_GT(r.yaw.max, 3.0);
}

TEST(AttitudeError, EmptyReportIsZero) {
    const AttitudeErrorReport r = AttitudeErrorStats().report();
    EXPECT_EQ(r.samples, 0u);
    EXPECT_EQ(r.total.rms, 0.0);
}

}  // namespace
}  // namespace rig
