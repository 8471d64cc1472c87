// The virtual headset's clock: how many samples are due at a time, and that
// running them poll by poll gives the same run as sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "head_session.h"

namespace rig {
namespace {

TEST(SamplesDue, CountsTheSamplesTakenByThatTime) {
    struct Case {
        double t;
        std::size_t count, due;
    };
    const Case cases[] = {
        {-0.001, 100, 0}, {0.0, 100, 1},     {0.0079, 100, 1},
        {0.5, 100, 63},   {0.7919, 100, 99}, {0.792, 100, 100},
        {50.0, 100, 100}, {0.1, 0, 0},       {std::numeric_limits<double>::quiet_NaN(), 100, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(samples_due(c.t, 125.0, c.count), c.due) << "t = " << c.t;
    // Sample k is taken at k / 125 s: due exactly then, not a moment before.
    for (std::size_t k = 1; k < 5000; ++k) {
        const double at = static_cast<double>(k) / 125.0;
        ASSERT_EQ(samples_due(at, 125.0, 10000), k + 1) << k;
        ASSERT_EQ(samples_due(at - 1e-6, 125.0, 10000), k) << k;
    }
}

TEST(HeadSession, PollsAtAnyPaceRunTheSamplesOfOneStraightRun) {
    const MotionScript motion = chain_check_motion();
    const SensorConfig sensors;
    const CallerConfig driver;
    const std::uint64_t seed = 7;

    // Reference: every sample in order through a fresh simulator and driver.
    // (Freed before the session makes its own: one orvomath caller at a time.)
    std::vector<Orientation> reference;
    {
        SensorSimulator sim(motion, sensors, seed);
        Caller caller(driver);
        SensorSample s;
        while (sim.next(s)) reference.push_back(step_raw(caller, s.gyro_raw, s.acc, s.mag));
    }

    HeadSession session(motion, sensors, driver, seed);
    ASSERT_EQ(session.sample_count(), reference.size());
    EXPECT_EQ(session.samples_run(), 0u);
    // Irregular polls, some within one sample period, some many apart.
    double t = 0.0;
    std::size_t total = 0;
    for (int i = 0; total < reference.size(); ++i) {
        const std::size_t ran = session.advance_to(t);
        total += ran;
        ASSERT_EQ(session.samples_run(), total);
        ASSERT_EQ(total, samples_due(t, 125.0, reference.size()));
        if (total > 0) {
            const Orientation& want = reference[total - 1];
            ASSERT_EQ(session.tracked().yaw, want.yaw) << t;
            ASSERT_EQ(session.tracked().pitch, want.pitch) << t;
            ASSERT_EQ(session.tracked().roll, want.roll) << t;
            ASSERT_DOUBLE_EQ(session.last_sample_time(), static_cast<double>(total - 1) / 125.0);
        }
        t += (i % 3 == 0) ? 0.003 : (i % 3 == 1) ? 0.0213 : 0.117;
    }
    // Past the end and back in time nothing more runs.
    EXPECT_EQ(session.advance_to(t + 10.0), 0u);
    EXPECT_EQ(session.advance_to(1.0), 0u);
    EXPECT_EQ(session.samples_run(), reference.size());
}

TEST(HeadSession, TruthIsTheMotionAtThatTimeWithYawWrapped) {
    const MotionScript motion("wrap", {key_deg(0.0, 170, 10, -5), key_deg(1.0, 190, 30, 5)});
    HeadSession session(motion, SensorConfig{}, CallerConfig{}, 1);
    const Attitude end = session.truth_at(2.0);
    EXPECT_NEAR(end.yaw * kRadToDeg, -170.0, 1e-9);
    EXPECT_NEAR(end.pitch * kRadToDeg, 30.0, 1e-9);
    EXPECT_NEAR(end.roll * kRadToDeg, 5.0, 1e-9);
    // Halfway the minimum-jerk move is halfway: yaw 180.
    EXPECT_NEAR(std::fabs(session.truth_at(0.5).yaw) * kRadToDeg, 180.0, 1e-9);
    EXPECT_NEAR(session.truth_at(0.5).pitch * kRadToDeg, 20.0, 1e-9);
}

TEST(ChainMotions, CheckMotionTurnsEveryAngleWithinFourSeconds) {
    // The short chain test checks each camera angle's sign, which needs all
    // three head angles well away from zero.
    const MotionScript m = chain_check_motion();
    EXPECT_LE(m.duration(), 4.0);
    const Attitude held = m.attitude(m.duration());
    EXPECT_GE(std::fabs(held.yaw) * kRadToDeg, 10.0);
    EXPECT_GE(std::fabs(held.pitch) * kRadToDeg, 10.0);
    EXPECT_GE(std::fabs(held.roll) * kRadToDeg, 10.0);

    EXPECT_TRUE(chain_motion_by_name("check").has_value());
    for (const std::string& name : motion_names()) EXPECT_TRUE(chain_motion_by_name(name).has_value()) << name;
    EXPECT_FALSE(chain_motion_by_name("nonesuch").has_value());
}

}  // namespace
}  // namespace rig
