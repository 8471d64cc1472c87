// The spike guard: a steady roll through +-180 degrees stays a steady roll,
// honest corrections pass untouched, and no simulated head motion is made
// worse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "caller.h"
#include "euler_matrix.h"
#include "motion_script.h"
#include "sensor_simulator.h"
#include "simulation_run.h"
#include "spike_guard.h"

namespace rig {
namespace {

using orvo_euler::Mat3;

constexpr double kDegToRad = kPi / 180.0;
const Vec3 kFieldNed{20.0, 0.0, 40.0};

Mat3 attitude_of(const Orientation& o) { return orvo_euler::primary_rotation(o.roll, o.pitch, o.yaw); }

double turn_deg(const Mat3& a, const Mat3& b) {
    return orvo_euler::rotation_angle(orvo_euler::relative_rotation(a, b)) * kRadToDeg;
}

// World vector v seen from a body at roll phi about the forward axis:
// Rx(phi)^T v.
Vec3 body_of(const Vec3& v, double phi) {
    const double c = std::cos(phi), s = std::sin(phi);
    return {v.x, c * v.y + s * v.z, -s * v.y + c * v.z};
}

struct RollRun {
    double largest_step_deg = 0.0;   // largest turn of the output in one sample
    double largest_error_deg = 0.0;  // largest error against the true attitude
};

// Level and still for two seconds, then a steady roll about the forward
// axis at rate_dps for two whole turns, the magnetometer reading what that
// attitude gives and the accelerometer what it gave three samples earlier
// (a sensor's filter delay: gravity's roll a little behind the gyroscope's).
RollRun steady_roll(const CallerConfig& config, double rate_dps) {
    Caller caller(config);
    const int still = 250;
    const int rolling = static_cast<int>(std::ceil(720.0 / rate_dps * 125.0));
    RollRun run;
    Mat3 last{};
    for (int n = 0; n < still + rolling; ++n) {
        const bool moving = n >= still;
        const double phi = moving ? (n - still + 1) * rate_dps / 125.0 * kDegToRad : 0.0;
        const double phi_acc = std::max(0.0, phi - 3.0 * rate_dps / 125.0 * kDegToRad);
        const Orientation o = caller.step_rates({moving ? rate_dps : 0.0, 0.0, 0.0}, body_of({0, 0, -1}, phi_acc),
                                                body_of(kFieldNed, phi));
        const Mat3 now = attitude_of(o);
        if (n > config.align_samples) {
            run.largest_step_deg = std::max(run.largest_step_deg, turn_deg(last, now));
            run.largest_error_deg =
                std::max(run.largest_error_deg, turn_deg(orvo_euler::primary_rotation(phi, 0.0, 0.0), now));
        }
        last = now;
    }
    return run;
}

CallerConfig real_orvomath(bool guard) {
    CallerConfig c = orvocall::real_sensor_defaults(orvocall::Filter::orvomath);
    c.spike_guard = guard;
    return c;
}

class SteadyRoll : public testing::TestWithParam<double> {};

// Without the guard the library pulls the roll the long way round where it
// and the gravity roll lie on either side of +-180 degrees.
TEST_P(SteadyRoll, CrossesHalfATurnWithoutASweep) {
    const double rate = GetParam();
    const RollRun unguarded = steady_roll(real_orvomath(false), rate);
    EXPECT_GT(unguarded.largest_error_deg, 60.0) << "the library no longer sweeps: is the guard still needed?";

    const RollRun guarded = steady_roll(real_orvomath(true), rate);
    EXPECT_LT(guarded.largest_step_deg, rate / 125.0 + 1.0);
    EXPECT_LT(guarded.largest_error_deg, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, SteadyRoll, testing::Values(90.0, 30.0, 12.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "_dps";
                         });

// An honest pull from a large error, the gravity roll turning 120 degrees
// off the gyroscope's after the start-up while the head rocks about its
// forward axis, is the library's own, sample for sample.
TEST(SpikeGuard, LeavesAnHonestPullFromALargeErrorAlone) {
    CallerConfig config = real_orvomath(false);
    config.conditioning = orvocall::Conditioning{};
    std::vector<Orientation> outputs[2];
    for (int guard = 0; guard < 2; ++guard) {
        config.spike_guard = guard == 1;
        Caller caller(config);
        for (int n = 0; n < 1700; ++n) {
            const double t = n / 125.0, w = 2.0 * kPi * 0.5;
            const double phi = 20.0 * kDegToRad * std::sin(w * t);
            const double rate = 20.0 * w * std::cos(w * t);
            outputs[guard].push_back(caller.step_rates({rate, 0.0, 0.0},
                                                       body_of({0, 0, -1}, phi + (n < 200 ? 0.0 : 120.0 * kDegToRad)),
                                                       body_of(kFieldNed, phi)));
        }
    }
    const double final_phi = 20.0 * kDegToRad * std::sin(2.0 * kPi * 0.5 * 1699 / 125.0);
    EXPECT_NEAR(outputs[1].back().roll, final_phi + 120.0 * kDegToRad, 10.0 * kDegToRad);
    for (std::size_t i = 0; i < outputs[0].size(); ++i) {
        ASSERT_EQ(outputs[0][i].roll, outputs[1][i].roll) << i;
        ASSERT_EQ(outputs[0][i].pitch, outputs[1][i].pitch) << i;
        ASSERT_EQ(outputs[0][i].yaw, outputs[1][i].yaw) << i;
    }
}

// A replaced sample leaves the record's two frames and its absolute heading
// on the carried attitude, so the library goes on from there.
TEST(SpikeGuard, ReseedsBothFramesOfTheRecord) {
    TrackerState s{};
    s.comp_gain = 0.2;
    s.mag_heading_offset = 3.0;
    s.euler_alt_frame = 1;
    orvocall::SpikeGuard guard;
    Orientation o;
    o.roll = 0.2;
    o.pitch = 0.4;
    o.yaw = 0.6;
    EXPECT_FALSE(guard.apply(s, o, false));
    Orientation jumped = o;
    jumped.roll += 1.0;
    ASSERT_TRUE(guard.apply(s, jumped, true));
    const Mat3 want = attitude_of(o);
    EXPECT_LT(turn_deg(want, attitude_of(jumped)), 1e-9);
    EXPECT_LT(turn_deg(want, orvo_euler::primary_rotation(s.orient_roll, s.orient_pitch, s.orient_yaw)), 1e-9);
    EXPECT_LT(turn_deg(want, orvo_euler::alternate_rotation(s.orient_roll_alt, s.orient_pitch_alt, s.orient_yaw_alt)),
              1e-9);
    EXPECT_NEAR(s.euler_heading_abs, 3.6 - 2.0 * kPi, 1e-12);
    EXPECT_EQ(jumped.heading_abs, s.euler_heading_abs);
    EXPECT_EQ(guard.spikes(), 1u);
}

// On the simulator's head motions, noise and all, the guard makes the
// attitude no worse against the truth, with the exact settings and those for
// real sensors. (It holds off the stillness band following linear
// acceleration the gyroscope did not turn with, so it is often better.)
TEST(SpikeGuard, MakesNoMotionWorse) {
    for (CallerConfig config : {orvocall::exact_defaults(), real_orvomath(false)}) {
        SensorConfig sensors;
        sensors.gyro.sensitivity = config.gyro_sensitivity;
        for (const std::string& name : motion_names()) {
            for (std::uint64_t seed : {1, 2}) {
                AttitudeErrorReport report[2];
                for (int guard = 0; guard < 2; ++guard) {
                    config.spike_guard = guard == 1;
                    report[guard] = run_simulation(*motion_by_name(name), sensors, config, seed);
                }
                const std::string what = name + ", gain " + std::to_string(config.comp_gain);
                EXPECT_LE(report[1].total.rms, report[0].total.rms + 0.01 * kDegToRad) << what;
                EXPECT_LE(report[1].total.max, report[0].total.max + 0.1 * kDegToRad) << what;
            }
        }
    }
}

}  // namespace
}  // namespace rig
