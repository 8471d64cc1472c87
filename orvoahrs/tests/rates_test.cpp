// The same head-like motion (turns up to about 200 deg/s, looking up and
// down, a biased gyroscope) at sample rates from 50 to 1000 Hz, with a
// fixed period and with a jittered dt per sample.
#include <gtest/gtest.h>

#include "ahrs_sim.h"

using namespace ahrs_test;

namespace {

struct RateCase {
    double rate_hz;
    bool jitter;
};

class SampleRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SampleRate, TracksTheMotion) {
    const RateCase c = GetParam();
    Body body;
    body.gyro_bias = {0.3 * kDeg, -0.2 * kDeg, 0.25 * kDeg};
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 1.0 / c.rate_hz), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    double t = 0, worst = 0, sum2 = 0;
    long n = 0;
    unsigned seed = 12345;
    while (t < 90.0) {
        double dt = 1.0 / c.rate_hz;
        if (c.jitter) {
            seed = seed * 1103515245u + 12345u;
            dt *= 0.8 + 0.4 * ((seed >> 8) & 0xffff) / 65535.0;
        }
        // rest for 10 s, then turns and nods
        Vec rate{0, 0, 0};
        if (t > 10) {
            rate = {0.6 * std::sin(1.3 * t), 1.2 * std::sin(0.9 * t + 0.5),
                    3.5 * std::sin(0.7 * t) * std::sin(0.11 * t)};
        }
        body.step(rate, dt, {0, 0, 0}, g, acc, mag);
        orvoahrs_update(&ahrs, g, acc, mag, c.jitter ? dt : 0.0);
        t += dt;
        double e = angle_between(estimate(ahrs), body.r);
        worst = std::max(worst, e);
        sum2 += e * e;
        ++n;
    }
    EXPECT_LT(worst, 1.0) << c.rate_hz << " Hz";
    EXPECT_LT(std::sqrt(sum2 / n), 0.3) << c.rate_hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(From50To1000Hz, SampleRate,
                         ::testing::Values(RateCase{50, false}, RateCase{100, false}, RateCase{125, false},
                                           RateCase{286, false}, RateCase{500, false}, RateCase{1000, false},
                                           RateCase{50, true}, RateCase{286, true}, RateCase{1000, true}));

}  // namespace
