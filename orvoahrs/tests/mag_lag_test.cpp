// A magnetometer that lags the gyroscope: the lag estimated from the field
// (from none, within its limit), or the one given, and the heading kept
// during turns.
#include <gtest/gtest.h>

#include <deque>

#include "ahrs_sim.h"

using namespace ahrs_test;

namespace {

struct LagRun {
    double lag_s;        // the estimator's lag at the end
    double heading_rms;  // heading error over the last half, deg
};

// Tilted a little, turning back and forth about the vertical (up to about
// 90 deg/s) and nodding, for duration_s at 100 Hz; the magnetometer reads
// the field delay_samples samples late.
LagRun run(double mag_delay_param, int delay_samples, double duration_s) {
    Body body;
    body.r = from_euler(5 * kDeg, -8 * kDeg, 0.0);
    OrvoAhrsParams p = default_params();
    p.mag_delay_s = mag_delay_param;
    OrvoAhrs ahrs;
    EXPECT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
    double g[3], acc[3], mag[3];
    std::deque<Vec> fields;
    double sum2 = 0.0;
    int n = 0;
    const int steps = static_cast<int>(duration_s / 0.01);
    for (int k = 0; k < steps; ++k) {
        double t = k * 0.01, w = 2 * kPi;
        Vec rate{0.2 * std::sin(w * 0.11 * t), 0.3 * std::sin(w * 0.23 * t), 1.6 * std::sin(w * 0.3 * t)};
        body.step(k < 500 ? Vec{0, 0, 0} : rate, 0.01, {0, 0, 0}, g, acc, mag);
        fields.push_back({mag[0], mag[1], mag[2]});
        if (static_cast<int>(fields.size()) > delay_samples + 1) fields.pop_front();
        const Vec& late = fields.front();
        double m[3] = {late[0], late[1], late[2]};
        orvoahrs_update(&ahrs, g, acc, m, 0.0);
        if (k > steps / 2) {
            double yaw_est, r, pch;
            orvoahrs_euler(&ahrs, &r, &pch, &yaw_est);
            double yaw_true = std::atan2(body.r[1][0], body.r[0][0]);
            double e = std::remainder(yaw_est - yaw_true, 2 * kPi) / kDeg;
            sum2 += e * e;
            ++n;
        }
    }
    return {orvoahrs_mag_delay(&ahrs), std::sqrt(sum2 / n)};
}

TEST(MagLag, EstimatedFromNone) {
    // 0, 30 and 60 ms late: the estimate finds each within 10 ms in two minutes
    for (int delay : {0, 3, 6}) {
        LagRun r = run(ORVOAHRS_MAG_DELAY_ESTIMATE, delay, 120.0);
        EXPECT_NEAR(r.lag_s, 0.01 * delay, 0.01) << delay;
    }
    // and the heading is then as good as with the lag given
    LagRun found = run(ORVOAHRS_MAG_DELAY_ESTIMATE, 6, 120.0);
    LagRun given = run(0.06, 6, 120.0);
    LagRun none = run(0.0, 6, 120.0);
    EXPECT_EQ(given.lag_s, 0.06);
    EXPECT_EQ(none.lag_s, 0.0);
    EXPECT_LT(found.heading_rms, 0.5 * none.heading_rms);
    EXPECT_LT(found.heading_rms, given.heading_rms + 0.1);
}

TEST(MagLag, GivenLagInRange) {
    OrvoAhrsParams p = default_params();
    EXPECT_EQ(p.mag_delay_s, ORVOAHRS_MAG_DELAY_ESTIMATE);
    OrvoAhrs ahrs;
    for (double bad : {-0.5, ORVOAHRS_MAG_DELAY_LIMIT_S * 1.01, 1.0 / 0.0, 0.0 / 0.0}) {
        p.mag_delay_s = bad;
        EXPECT_EQ(orvoahrs_init(&ahrs, &p, 0.01), -1) << bad;
    }
    for (double good : {0.0, 0.05, ORVOAHRS_MAG_DELAY_LIMIT_S}) {
        p.mag_delay_s = good;
        ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0) << good;
        EXPECT_EQ(orvoahrs_mag_delay(&ahrs), good);
    }
}

}  // namespace
