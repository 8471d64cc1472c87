// Whole-pipeline runs of a device held still: a gyroscope with a zero-rate
// error, and a calibration request served at rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "constants.h"
#include "orvomath.h"
#include "euler_rotation.h"
#include "test_support.h"

namespace {

using orvo::kPi;
constexpr double kDeg = orvo::kDegToRad;

// A still device and a caller that converts raw readings like a real one.
struct Bench {
    double roll = 0.04, pitch = -0.03, heading = 0.3;  // held attitude
    double raw[3] = {2.0, 2.0, 2.0};                   // gyro zero level, offset units
    double acc_raw_per_g = 200.0;                      // true z scale
    TrackerState s;

    explicit Bench(uint32_t options) : s(orvo_test::make_state(ORVO_MODE_223, options)) {
        s.comp_gain = 0.2;
        s.mag_z_sign_limit = -2.0;  // reconstructed vertical field component taken as positive
        s.mag_field_strength = 0.6;
        s.acc_offset_z = 512.0;
        s.orient_roll = roll;
        s.orient_pitch = pitch;
        s.orient_yaw = heading;
    }

    // Gyro increments: incr = (gyro_offset - raw) * 1000/sensitivity * (pi/180)/125.
    // With this sign the increments grow with the offset, so lowering the offset
    // by the increment's worth moves it onto the raw zero level.
    void sample(double sign = 1.0) {
        for (int i = 0; i < 3; ++i)
            s.gyro_axis[i].gyro_incr =
                sign * (s.gyro_offset[i] - raw[i]) * 1000 / s.gyro_sensitivity[i] * (kPi / 180) / 125;
        // Gravity and the field (0.3 horizontal toward heading 0, inclination
        // 60 degrees) in body axes; z through the caller's scale.
        const orvo_testkit::Mat3 r = orvo_testkit::primary_rotation(roll, pitch, heading);
        const orvo_testkit::Vec3 g = orvo_testkit::to_body(r, {0.0, 0.0, -1.0});
        s.acc_x = g.x;
        s.acc_y = g.y;
        s.acc_raw_z = s.acc_offset_z + g.z * acc_raw_per_g;
        s.acc_z = (s.acc_raw_z - s.acc_offset_z) / s.acc_scale_z;
        const orvo_testkit::Vec3 m = orvo_testkit::to_body(r, {0.3, 0.0, 0.3 * std::tan(60 * kDeg)});
        s.mag_x = m.x;
        s.mag_y = m.y;
        s.mag_z = m.z;
        All_Calc_Orvo(&s);
    }

    double offset_error(int i) const { return std::fabs(s.gyro_offset[i] - raw[i]); }
    double tilt_heading_error() const {
        return std::max({std::fabs(s.orient_roll - s.acc_roll), std::fabs(s.orient_pitch - s.acc_pitch),
                         std::fabs(s.orient_yaw - s.mag_heading)});
    }
};

const double kZeroRateError[3] = {0.03, -0.04, 0.05};  // offset units: 0.12 to 0.2 deg per sample

TEST(DriftRun, OffsetsConvergeAndTheCorrectionsPullTheDriftBack) {
    orvo_test::reset_windows();
    Bench run(7);
    for (int i = 0; i < 3; ++i) run.s.gyro_offset[i] = run.raw[i] + kZeroRateError[i];
    double plateau = 0, trough = 1e9;
    double previous[3] = {run.offset_error(0), run.offset_error(1), run.offset_error(2)};
    double settled[3] = {};
    for (int call = 1; call <= 400; ++call) {
        run.sample();
        // Drifts at first: the error builds up against the fixed-gain pull.
        if (call == 20) {
            EXPECT_GT(run.tilt_heading_error(), 0.005);
        }
        if (call == 30) plateau = run.tilt_heading_error();
        if (call > 30 && call <= 100) trough = std::min(trough, run.tilt_heading_error());
        for (int i = 0; i < 3; ++i) {
            // Learning moves each offset monotonically onto the zero level.
            EXPECT_LE(run.offset_error(i), previous[i]) << "call " << call << " axis " << i;
            previous[i] = run.offset_error(i);
        }
        if (call == 200) {
            settled[0] = run.s.orient_roll;
            settled[1] = run.s.orient_pitch;
            settled[2] = run.s.orient_yaw;
        }
    }
    for (int i = 0; i < 3; ++i) EXPECT_LT(run.offset_error(i), 1e-12) << "axis " << i;
    // While the drift fades the corrections pull the orientation back below its plateau.
    EXPECT_LT(trough, 0.75 * plateau);
    // Corrections run only in samples whose increments reach 0.05 deg (the
    // gyroscope stage clears the bits below that), so the drift of the last
    // samples before the offsets settle stays in the orientation.
    EXPECT_LT(run.tilt_heading_error(), 0.03);
    // Once the offsets are learned the orientation no longer drifts.
    EXPECT_NEAR(run.s.orient_roll, settled[0], 1e-9);
    EXPECT_NEAR(run.s.orient_pitch, settled[1], 1e-9);
    EXPECT_NEAR(run.s.orient_yaw, settled[2], 1e-9);

    // The same gyroscope without references: the offsets are learned just the
    // same, but nothing pulls the orientation back.
    orvo_test::reset_windows();
    Bench free_run(4);
    for (int i = 0; i < 3; ++i) free_run.s.gyro_offset[i] = free_run.raw[i] + kZeroRateError[i];
    for (int call = 1; call <= 400; ++call) free_run.sample();
    for (int i = 0; i < 3; ++i) EXPECT_LT(free_run.offset_error(i), 1e-12) << "axis " << i;
    EXPECT_GT(std::fabs(free_run.s.orient_yaw - free_run.s.mag_heading), 0.1);
    EXPECT_GT(std::fabs(free_run.s.orient_roll - free_run.s.acc_roll), 0.05);
}

TEST(DriftRun, TheOppositeIncrementSignDrivesTheOffsetsAway) {
    orvo_test::reset_windows();
    Bench run(7);
    for (int i = 0; i < 3; ++i) run.s.gyro_offset[i] = run.raw[i] + 0.1 * kZeroRateError[i];
    for (int call = 1; call <= 100; ++call) run.sample(-1.0);
    for (int i = 0; i < 3; ++i) EXPECT_GT(run.offset_error(i), std::fabs(0.1 * kZeroRateError[i])) << i;
}

TEST(CalibrationRun, ServedAtRestReZeroesTheHeadingAndClearsItself) {
    orvo_test::reset_windows();
    Bench run(7);
    run.s.acc_scale_z = 180.0;  // wrong z scale: the caller's z reading is 200/180 g
    for (int call = 1; call <= 60; ++call) run.sample();
    ASSERT_LE(run.s.comp_rest_count, -5);  // resting
    ASSERT_GT(std::fabs(run.s.orient_yaw), 0.25);

    run.s.comp_calib_request = 1;
    run.sample();
    EXPECT_EQ(run.s.comp_calib_request, 0);
    EXPECT_EQ(run.s.orient_yaw, 0.0);
    EXPECT_EQ(run.s.orient_pitch, run.s.acc_pitch_avg);
    EXPECT_EQ(run.s.orient_roll, run.s.acc_roll_avg);
    EXPECT_NEAR(run.s.orient_pitch, run.pitch, 1e-12);
    EXPECT_NEAR(run.s.orient_roll, run.roll, 1e-12);
    // sqrt(q) is gravity's z component, so the estimate is the true scale.
    EXPECT_NEAR(run.s.acc_scale_z, run.acc_raw_per_g, 1e-9);

    // Held still, the new heading stays and the request stays cleared.
    for (int call = 1; call <= 50; ++call) run.sample();
    EXPECT_EQ(run.s.comp_calib_request, 0);
    EXPECT_NEAR(run.s.orient_yaw, 0.0, 1e-12);
    EXPECT_NEAR(run.s.acc_scale_z, run.acc_raw_per_g, 1e-9);
}

}  // namespace
