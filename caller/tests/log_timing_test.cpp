// The 125 Hz grid and the scaled timing of the caller core.
#include "log_timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using orvocall::TimedSample;

struct Collected {
    std::vector<TimedSample> samples;
};

// A live stream's grid: a bad time starts a new grid.
orvocall::LogTiming Grid(Collected& c) {
    return orvocall::LogTiming(
        orvocall::Timing::resample, 0.0, [&c](const TimedSample& s) { c.samples.push_back(s); },
        orvocall::GapRules{1.0, true});
}

orvocall::Reading Reading(double t, double rate, double acc = 0.0) {
    orvocall::Reading r;
    r.time = t;
    r.gyro_dps = {rate, 2 * rate, 3 * rate};
    r.acc_g = {acc, acc, acc};
    r.mag = {-acc, -acc, -acc};
    return r;
}

// Rows at 100 Hz with a rate rising linearly: the grid samples' mean rates
// add up to the exact angle, and the first sample carries the first row.
TEST(Grid, KeepsTheAngleOfALinearRate) {
    Collected c;
    orvocall::LogTiming r = Grid(c);
    const double slope = 30.0;  // deg/s per s
    for (int i = 0; i <= 100; ++i) r.push(Reading(5.0 + i * 0.01, slope * i * 0.01, i * 0.01));
    ASSERT_EQ(c.samples.size(), 126u);  // t0 and 125 grid points up to t0 + 1 s
    EXPECT_EQ(c.samples[0].time, 5.0);
    EXPECT_EQ(c.samples[0].gyro_dps.y, 0.0);
    double angle = 0.0;
    for (size_t k = 1; k < c.samples.size(); ++k) {
        EXPECT_NEAR(c.samples[k].time, 5.0 + k / 125.0, 1e-12);
        angle += c.samples[k].gyro_dps.x / 125.0;
        // The mean over [t(k-1), t(k)] of a linear rate is its midpoint value.
        EXPECT_NEAR(c.samples[k].gyro_dps.x, slope * (k - 0.5) / 125.0, 1e-9);
        EXPECT_NEAR(c.samples[k].acc_g.z, k / 125.0, 1e-9);
        EXPECT_NEAR(c.samples[k].mag.z, -(k / 125.0), 1e-9);
    }
    EXPECT_NEAR(angle, 0.5 * slope * 1.0, 1e-9);
    EXPECT_EQ(r.restarts(), 0u);
}

struct RestartCase {
    const char* name;
    double next_time;
};

class GridRestarts : public testing::TestWithParam<RestartCase> {};

// A time that does not rise, or a gap over a second, starts a new grid at
// that reading instead of stopping or filling the gap.
TEST_P(GridRestarts, NewGridAtTheReading) {
    Collected c;
    orvocall::LogTiming r = Grid(c);
    r.push(Reading(10.0, 1.0));
    r.push(Reading(10.1, 1.0));
    const size_t before = c.samples.size();
    r.push(Reading(GetParam().next_time, 7.0));
    ASSERT_EQ(c.samples.size(), before + 1);
    EXPECT_EQ(c.samples.back().time, GetParam().next_time);
    EXPECT_EQ(c.samples.back().gyro_dps.x, 7.0);
    EXPECT_EQ(r.restarts(), 1u);
    r.push(Reading(GetParam().next_time + 0.02, 7.0));
    EXPECT_EQ(c.samples.size(), before + 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridRestarts,
                         testing::Values(RestartCase{"back_in_time", 0.0}, RestartCase{"same_time", 10.1},
                                         RestartCase{"long_gap", 11.2}),
                         [](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

TEST(Grid, GapOfExactlyASecondIsFilled) {
    Collected c;
    orvocall::LogTiming r = Grid(c);
    r.push(Reading(0.0, 2.0));
    r.push(Reading(1.0, 2.0));
    EXPECT_EQ(c.samples.size(), 126u);
    EXPECT_EQ(r.restarts(), 0u);
}

}  // namespace
