#include "grid_resampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Collected {
    std::vector<diy::GridSample> samples;
    static void Sink(void* self, const diy::GridSample& s) { static_cast<Collected*>(self)->samples.push_back(s); }
};

diy::TimedReading Reading(double t, double rate, double acc = 0.0) {
    diy::TimedReading r;
    r.time_s = t;
    for (int i = 0; i < 3; ++i) {
        r.gyro_dps[i] = rate * (i + 1);
        r.acc_g[i] = acc;
        r.mag[i] = -acc;
    }
    return r;
}

// Rows at 100 Hz with a rate rising linearly: the grid samples' mean rates
// add up to the exact angle, and the first sample carries the first row.
TEST(GridResampler, KeepsTheAngleOfALinearRate) {
    Collected c;
    diy::GridResampler r(&Collected::Sink, &c);
    const double slope = 30.0;  // deg/s per s
    for (int i = 0; i <= 100; ++i) r.Push(Reading(5.0 + i * 0.01, slope * i * 0.01, i * 0.01));
    ASSERT_EQ(c.samples.size(), 126u);  // t0 and 125 grid points up to t0 + 1 s
    EXPECT_EQ(c.samples[0].time_s, 5.0);
    EXPECT_EQ(c.samples[0].gyro_dps[1], 0.0);
    double angle = 0.0;
    for (size_t k = 1; k < c.samples.size(); ++k) {
        EXPECT_NEAR(c.samples[k].time_s, 5.0 + k / 125.0, 1e-12);
        angle += c.samples[k].gyro_dps[0] / 125.0;
        // The mean over [t(k-1), t(k)] of a linear rate is its midpoint value.
        EXPECT_NEAR(c.samples[k].gyro_dps[0], slope * (k - 0.5) / 125.0, 1e-9);
        EXPECT_NEAR(c.samples[k].acc_g[2], k / 125.0, 1e-9);
        EXPECT_NEAR(c.samples[k].mag[2], -(k / 125.0), 1e-9);
    }
    EXPECT_NEAR(angle, 0.5 * slope * 1.0, 1e-9);
    EXPECT_EQ(r.restarts(), 0u);
}

struct RestartCase {
    const char* name;
    double next_time;
};

class GridResamplerRestarts : public testing::TestWithParam<RestartCase> {};

// A time that does not rise, or a gap over a second, starts a new grid at
// that reading instead of stopping or filling the gap.
TEST_P(GridResamplerRestarts, NewGridAtTheReading) {
    Collected c;
    diy::GridResampler r(&Collected::Sink, &c);
    r.Push(Reading(10.0, 1.0));
    r.Push(Reading(10.1, 1.0));
    const size_t before = c.samples.size();
    r.Push(Reading(GetParam().next_time, 7.0));
    ASSERT_EQ(c.samples.size(), before + 1);
    EXPECT_EQ(c.samples.back().time_s, GetParam().next_time);
    EXPECT_EQ(c.samples.back().gyro_dps[0], 7.0);
    EXPECT_EQ(r.restarts(), 1u);
    r.Push(Reading(GetParam().next_time + 0.02, 7.0));
    EXPECT_EQ(c.samples.size(), before + 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridResamplerRestarts,
                         testing::Values(RestartCase{"back_in_time", 0.0}, RestartCase{"same_time", 10.1},
                                         RestartCase{"long_gap", 11.2}),
                         [](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

TEST(GridResampler, GapOfExactlyASecondIsFilled) {
    Collected c;
    diy::GridResampler r(&Collected::Sink, &c);
    r.Push(Reading(0.0, 2.0));
    r.Push(Reading(1.0, 2.0));
    EXPECT_EQ(c.samples.size(), 126u);
    EXPECT_EQ(r.restarts(), 0u);
}

}  // namespace
