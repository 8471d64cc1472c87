/*
 * Samples scripted head motions at chosen times and compares them with values worked out by hand.
 * The first tests build short scripts from keyframes, given as seconds and then yaw, pitch and
 * roll in degrees, while attitudes come back in radians. The later ones look motions up by name
 * and step through the standard one to confirm it has steep pitch, fast yaw, acceleration and a
 * long hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "motion_script.h"

namespace rig {
namespace {

TEST(MotionScript, PassesThroughKeyframesAndHoldsBetweenEqualOnes) {
    const MotionScript m("m",
                         {key_deg(0, 0, 0, 0), key_deg(1, 0, 0, 0), key_deg(3, 90, 40, -20), key_deg(5, 90, 40, -20)});
    EXPECT_DOUBLE_EQ(m.duration(), 5.0);
    EXPECT_DOUBLE_EQ(m.attitude(0.5).yaw, 0.0);
    EXPECT_NEAR(m.attitude(3.0).yaw, 90 * kDegToRad, 1e-15);
    EXPECT_NEAR(m.attitude(4.2).pitch, 40 * kDegToRad, 1e-15);
    // The script ends at 5 s; a later time holds the last attitude.
    EXPECT_NEAR(m.attitude(9.0).roll, -20 * kDegToRad, 1e-15);
    // Halfway in time is halfway in angle (the blend is symmetric).
    EXPECT_NEAR(m.attitude(2.0).yaw, 45 * kDegToRad, 1e-12);
    // Smooth start and end of the move: no speed at the keyframes.
    const double h = 1e-5;
    EXPECT_NEAR((m.attitude(1.0 + h).yaw - m.attitude(1.0).yaw) / h, 0.0, 1e-6);
    EXPECT_NEAR((m.attitude(3.0).yaw - m.attitude(3.0 - h).yaw) / h, 0.0, 1e-6);
    // Peak speed of a minimum-jerk move: 1.875 times the mean.
    EXPECT_NEAR((m.attitude(2.0 + h).yaw - m.attitude(2.0 - h).yaw) / (2 * h), 1.875 * 45 * kDegToRad, 1e-6);
}

TEST(MotionScript, LinearAccelerationOnlyInsideItsPhase) {
    // The phase starts at 1 s and lasts 2 s, one full period at 0.5 Hz.
    const MotionScript m("m", {key_deg(0, 0, 0, 0), key_deg(4, 0, 0, 0)}, {{1.0, 2.0, {0.2, 0, -0.1}, 0.5}});
    EXPECT_DOUBLE_EQ(m.linear_acceleration(0.9).x, 0.0);
    EXPECT_NEAR(m.linear_acceleration(1.5).x, 0.2, 1e-12);  // quarter period of 0.5 Hz
    EXPECT_NEAR(m.linear_acceleration(1.5).z, -0.1, 1e-12);
    EXPECT_DOUBLE_EQ(m.linear_acceleration(3.0).x, 0.0);
}

TEST(MotionScript, RejectsKeyframesOutOfOrder) {
    EXPECT_THROW(MotionScript("m", {}), std::invalid_argument);
    EXPECT_THROW(MotionScript("m", {key_deg(1, 0, 0, 0), key_deg(1, 5, 0, 0)}), std::invalid_argument);
}

TEST(MotionScript, EveryNamedMotionExists) {
    for (const std::string& name : motion_names()) {
        const auto m = motion_by_name(name);
        ASSERT_TRUE(m.has_value()) << name;
        EXPECT_EQ(m->name(), name);
        EXPECT_GE(m->duration(), 10.0) << name;
    }
    EXPECT_FALSE(motion_by_name("nope").has_value());
}

TEST(MotionScript, StandardMotionHasWhatTheRigNeeds) {
    const MotionScript m = *motion_by_name("standard");
    const double dt = 1.0 / 125.0;
    double max_pitch = 0.0, max_yaw_rate = 0.0, max_acc = 0.0, still_run = 0.0, longest_still = 0.0;
    // Starting at dt keeps t - dt from going below zero.
    for (double t = dt; t <= m.duration(); t += dt) {
        const Attitude a = m.attitude(t), b = m.attitude(t - dt);
        max_pitch = std::max(max_pitch, std::fabs(a.pitch));
        max_yaw_rate = std::max(max_yaw_rate, std::fabs(a.yaw - b.yaw) / dt);
        max_acc = std::max(max_acc, norm(m.linear_acceleration(t)));
        // Exact comparison on purpose: a hold must return identical doubles, and the smallest
        // change restarts the run.
        const bool still = a.yaw == b.yaw && a.pitch == b.pitch && a.roll == b.roll;
        still_run = still ? still_run + dt : 0.0;
        longest_still = std::max(longest_still, still_run);
    }
    EXPECT_GT(max_pitch * kRadToDeg, 60.0);
    EXPECT_GT(max_yaw_rate * kRadToDeg, 200.0);
    EXPECT_GT(max_acc, 0.1);
    EXPECT_GE(longest_still, 2.0);
    EXPECT_GE(m.duration(), 25.0);
}

}  // namespace
}  // namespace rig
