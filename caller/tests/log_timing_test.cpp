// The 125 Hz grid and the scaled timing of the caller core.
#include "log_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

namespace {

// A sensor that reports its mean over each interval (a rate rising
// linearly, read at 286 Hz): taken as such, the grid's samples turn by the
// true angle of each grid interval (to within the rate's change inside one
// reading) and read the accelerometer's and magnetometer's values of their
// times; taken as point values they come half a reading late.
TEST(Grid, IntervalReadingsCarryNoLag) {
    const double slope = 30.0, dt = 1.0 / 286.0;  // deg/s per s; reading interval
    auto angle_at = [slope](double t) { return 0.5 * slope * t * t; };
    auto value_at = [](double t) { return 0.2 + 0.5 * t; };  // a linear field, any unit
    for (auto span : {orvocall::ReadingSpan::interval, orvocall::ReadingSpan::point}) {
        Collected c;
        orvocall::LogTiming timing(
            orvocall::Timing::resample, 0.0, [&c](const TimedSample& s) { c.samples.push_back(s); }, {}, span);
        for (int i = 0; i <= 286; ++i) {
            const double t = i * dt;
            orvocall::Reading r;
            r.time = t;
            const double mean_rate = i == 0 ? 0.0 : (angle_at(t) - angle_at(t - dt)) / dt;
            r.gyro_dps = {mean_rate, 0.0, 0.0};
            const double mean_value = value_at(t - 0.5 * dt);  // the mean of a line over the interval
            r.acc_g = {mean_value, 0.0, 0.0};
            r.mag = {0.0, 0.0, mean_value};
            timing.push(r);
        }
        ASSERT_GT(c.samples.size(), 100u);
        double angle_err = 0.0, value_err = 0.0;
        for (size_t k = 1; k + 1 < c.samples.size(); ++k) {
            const TimedSample& s = c.samples[k];
            const double turned = s.gyro_dps.x / 125.0;
            angle_err = std::max(angle_err, std::fabs(turned - (angle_at(s.time) - angle_at(s.time - 1.0 / 125.0))));
            // within the readings' line: at most the newest reading is used
            value_err = std::max(value_err, std::fabs(s.acc_g.x - value_at(s.time)));
            EXPECT_EQ(s.acc_g.x, s.mag.z);
        }
        if (span == orvocall::ReadingSpan::interval) {
            // exact over whole readings; inside one, its rate taken as constant
            EXPECT_LT(angle_err, slope * dt * dt / 8.0 + 1e-12);
            EXPECT_LT(value_err, 0.5 * 0.5 * dt + 1e-12);
        } else {
            // half a reading late: the angle of a rate half a reading lower
            EXPECT_NEAR(angle_err, slope * 0.5 * dt / 125.0, 1e-9);
        }
    }
}

// Scaled timing: an interval reading is the rate over its own interval.
TEST(Scale, IntervalReadingIsItsOwnRate) {
    for (auto span : {orvocall::ReadingSpan::interval, orvocall::ReadingSpan::point}) {
        Collected c;
        orvocall::LogTiming timing(
            orvocall::Timing::scale, 0.0, [&c](const TimedSample& s) { c.samples.push_back(s); }, {}, span);
        timing.push(Reading(0.0, 10.0));
        timing.push(Reading(0.01, 20.0));
        ASSERT_EQ(c.samples.size(), 2u);
        EXPECT_EQ(c.samples[1].gyro_dps.x, span == orvocall::ReadingSpan::interval ? 20.0 : 15.0);
    }
}

}  // namespace
