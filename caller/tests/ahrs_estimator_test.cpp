// orvoahrs behind the caller: chosen by the filter setting, fed the rates in
// deg/s over each sample's own length, 9- or 6-axis, its bias in deg/s.
#include <gtest/gtest.h>

#include <cmath>

#include "ahrs_estimator.h"
#include "caller.h"
#include "motion_script.h"
#include "sensor_simulator.h"
#include "simulation_run.h"

namespace {

using orvocall::Caller;
using orvocall::CallerConfig;
using orvocall::Filter;
using orvocall::Vec3;

constexpr double kDeg = orvocall::kPi / 180.0;

CallerConfig Ahrs(bool use_mag = true) {
    CallerConfig c;
    c.filter = Filter::orvoahrs;
    c.ahrs.use_mag = use_mag;
    return c;
}

// The simulator's head and sensors: the angles come back in the primary
// frame the simulator's truth is in, for every motion, upside-down turns
// and linear acceleration included.
TEST(AhrsEstimator, FollowsTheSimulatedHeadInThePrimaryFrame) {
    for (const char* name : {"standard", "turns", "lookup", "linear"}) {
        const auto motion = rig::motion_by_name(name);
        ASSERT_TRUE(motion);
        const rig::AttitudeErrorReport r = rig::run_simulation(*motion, rig::SensorConfig{}, Ahrs(), 1);
        EXPECT_LT(r.total.rms, 4.0) << name;
        EXPECT_LT(r.yaw.rms, 4.0) << name;
    }
}

// One turn about z, given as 250 samples of 1/125 s or 125 samples twice
// as long: the same angle turned (6-axis: nothing pulls the heading).
TEST(AhrsEstimator, IntegratesOverEachSamplesLength) {
    const Vec3 acc{0, 0, -1}, mag{20, 0, 40};
    Caller fine(Ahrs(false)), coarse(Ahrs(false));
    orvocall::Orientation a, b;
    for (int i = 0; i < 250; ++i) a = fine.step_rates({0, 0, 36.0}, acc, mag, 1.0);
    for (int i = 0; i < 125; ++i) b = coarse.step_rates({0, 0, 36.0}, acc, mag, 2.0);
    EXPECT_NEAR(a.yaw, 72.0 * kDeg, 0.5 * kDeg);
    EXPECT_NEAR(b.yaw, a.yaw, 1e-9);
    EXPECT_EQ(fine.orvo_state(), nullptr);
}

// 9-axis: the field sets the heading (north 90 deg to the left of x: the
// head faces east); 6-axis: the field is not read.
TEST(AhrsEstimator, ReadsTheMagnetometerIn9AxisOnly) {
    const Vec3 east{0, -20, 40}, north{20, 0, 40};
    Caller nine(Ahrs(true)), six_east(Ahrs(false)), six_north(Ahrs(false));
    orvocall::Orientation o9, oe, on;
    for (int i = 0; i < 500; ++i) {
        o9 = nine.step_rates({0, 0, 0}, {0, 0, -1}, east);
        oe = six_east.step_rates({0, 0, 0}, {0, 0, -1}, east);
        on = six_north.step_rates({0, 0, 0}, {0, 0, -1}, north);
    }
    EXPECT_NEAR(o9.yaw, 90.0 * kDeg, 0.1 * kDeg);
    EXPECT_EQ(oe.yaw, on.yaw);
    EXPECT_NEAR(oe.yaw, 0.0, 1e-9);
}

// A resting gyroscope reading 0.5 deg/s: the bias is learned and reported
// in deg/s, and the parameters in the configuration reach the library.
TEST(AhrsEstimator, ReportsTheLearnedBiasInDegreesPerSecond) {
    Caller caller(Ahrs());
    for (int i = 0; i < 125 * 20; ++i) caller.step_rates({0, 0, 0.5}, {0, 0, -1}, {20, 0, 40});
    EXPECT_NEAR(caller.gyro_bias_dps().z, 0.5, 0.05);
    EXPECT_NEAR(caller.gyro_bias_dps().x, 0.0, 0.01);

    // Fast rest learning off: much less of the bias in the same time.
    CallerConfig slow = Ahrs();
    ASSERT_EQ(orvoahrs_param_set(&slow.ahrs.params, "rest_time_s", 1e6), 0);
    Caller late(slow);
    for (int i = 0; i < 125 * 20; ++i) late.step_rates({0, 0, 0.5}, {0, 0, -1}, {20, 0, 40});
    EXPECT_LT(late.gyro_bias_dps().z, 0.5 * caller.gyro_bias_dps().z);
}

// A magnetometer 50 ms late while the head turns back and forth: unset,
// the estimator finds the lag itself; set (as orvo_setup measures it), the
// conditioning compensates it and the estimator's own estimate stays off.
TEST(AhrsEstimator, MagnetometerLagFoundUnlessSet) {
    const double lag = 0.05, dt = 1.0 / 125.0;
    auto yaw_at = [](double t) { return t < 2.0 ? 0.0 : 0.5 * std::sin(2.0 * orvocall::kPi * 0.3 * (t - 2.0)); };
    auto rate_at = [](double t) {
        return t < 2.0 ? 0.0 : 0.5 * 2.0 * orvocall::kPi * 0.3 * std::cos(2.0 * orvocall::kPi * 0.3 * (t - 2.0));
    };
    for (double set : {0.0, lag}) {
        CallerConfig c = Ahrs();
        c.conditioning.mag_delay_s = set;
        orvocall::OrvoAhrsEstimator alone(c);
        Caller caller(c);
        double worst = 0.0;
        for (int i = 0; i < 125 * 90; ++i) {
            const double t = i * dt, late = yaw_at(t - lag);
            // the earth field (20, 0, 40) in the body axes of the yaw lag seconds ago
            const Vec3 mag{20.0 * std::cos(late), -20.0 * std::sin(late), 40.0};
            const Vec3 gyro{0.0, 0.0, rate_at(t) / kDeg};
            orvocall::ImuSample s;
            s.gyro_dps = gyro;
            s.acc_g = {0, 0, -1};
            s.mag = mag;
            alone.step(s);
            const orvocall::Orientation o = caller.step_rates(gyro, {0, 0, -1}, mag);
            if (t > 60.0) worst = std::max(worst, std::fabs(std::remainder(o.yaw - yaw_at(t), 2.0 * orvocall::kPi)));
        }
        const double found = orvoahrs_mag_delay(&alone.state());
        if (set > 0.0) {
            EXPECT_EQ(found, 0.0);
        } else {
            EXPECT_NEAR(found, lag, 0.01);
        }
        EXPECT_LT(worst / kDeg, 0.3) << set;
    }
}

}  // namespace
