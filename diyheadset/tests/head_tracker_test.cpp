#include "head_tracker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const double kPi = 3.14159265358979323846;

diy::GridSample Resting(double gyro_z_dps) {
    diy::GridSample s;
    s.gyro_dps[2] = gyro_z_dps;
    s.acc_g[2] = -1.0;
    s.mag[0] = 20.0;
    s.mag[2] = 40.0;
    return s;
}

struct ZeroCase {
    const char* name;
    double zero_level_z;
    double board_rate_dps;
    double increment;  // radians per sample
};

class HeadTrackerZeroLevel : public testing::TestWithParam<ZeroCase> {};

// The zero level takes a resting rate of (2 - level) * 1000 / sensitivity
// deg/s off: at the default 2 the board's rate is the increment.
TEST_P(HeadTrackerZeroLevel, SetsTheStartingIncrement) {
    diy::Settings settings;
    settings.gyro_zero_level[2] = GetParam().zero_level_z;
    diy::HeadTracker tracker(settings);
    tracker.Step(Resting(GetParam().board_rate_dps));
    EXPECT_NEAR(tracker.state().gyro_axis[2].gyro_incr, GetParam().increment, 1e-15);
    EXPECT_EQ(tracker.state().gyro_axis[0].gyro_incr, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadTrackerZeroLevel,
                         testing::Values(ZeroCase{"default_level", 2.0, 0.5, 0.5 * kPi / 180.0 / 125.0},
                                         ZeroCase{"level_cancels_the_rate", 1.9975, 0.5, 0.0},
                                         ZeroCase{"level_above_default", 2.0025, 0.0, 0.5 * kPi / 180.0 / 125.0},
                                         ZeroCase{"fast_negative_turn", 2.0, -90.0, -90.0 * kPi / 180.0 / 125.0}),
                         [](const testing::TestParamInfo<ZeroCase>& info) { return std::string(info.param.name); });

// The first samples align the orientation to gravity and the magnetic
// heading with the gyroscope off; only then is it integrated.
TEST(HeadTracker, AlignsFirstThenIntegrates) {
    diy::Settings settings;
    diy::HeadTracker tracker(settings);
    for (int i = 0; i < diy::HeadTracker::kAlignSamples; ++i) {
        tracker.Step(Resting(0.0));
        EXPECT_EQ(tracker.state().calc_options & ORVO_OPT_GYRO, 0u);
    }
    tracker.Step(Resting(0.0));
    EXPECT_EQ(tracker.state().calc_options, settings.calc_options);
    EXPECT_EQ(tracker.samples(), static_cast<unsigned long>(diy::HeadTracker::kAlignSamples + 1));
}

}  // namespace
