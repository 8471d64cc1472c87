// The driver: how it fills the record, and that offset learning closes its
// loop through the driver's increments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim_caller.h"
#include "sensor_simulator.h"
#include "simulation_run.h"

namespace rig {
namespace {

// A resting level sample with a turn about z.
void Resting(Caller& caller, double gyro_z_dps) { caller.step_rates({0, 0, gyro_z_dps}, {0, 0, -1}, {20, 0, 40}); }

// The increment is the turn in one sample at 125 samples a second: 0.5 deg/s becomes 0.5 * pi /
// 180 / 125, about 7.0e-5 rad. The cases vary z alone; x and y keep the default level and a zero
// rate.
struct ZeroCase {
    const char* name;
    double zero_level_z;
    double board_rate_dps;
    double increment;  // radians per sample
};

class CallerZeroLevel : public testing::TestWithParam<ZeroCase> {};

// The zero level takes a resting rate of (2 - level) * 1000 / sensitivity
// deg/s off: at the default 2 the board's rate is the increment.
TEST_P(CallerZeroLevel, SetsTheStartingIncrement) {
    orvocall::CallerConfig config;
    config.gyro_zero_level[2] = GetParam().zero_level_z;
    orvocall::Caller caller(config);
    Resting(caller, GetParam().board_rate_dps);
    EXPECT_NEAR(caller.orvo_state()->gyro_axis[2].gyro_incr, GetParam().increment, 1e-15);
    // Exactly zero, not nearly: x rests at its default level, so a z level that leaked into
    // another axis would show here.
    EXPECT_EQ(caller.orvo_state()->gyro_axis[0].gyro_incr, 0.0);
}

// The cases imply a default sensitivity of 5: a level of 1.9975 takes (2 - 1.9975) * 1000 / 5 =
// 0.5 deg/s off and cancels the board's 0.5, while 2.0025 takes off -0.5, so a still board seems
// to turn at +0.5 deg/s.
INSTANTIATE_TEST_SUITE_P(Cases, CallerZeroLevel,
                         testing::Values(ZeroCase{"default_level", 2.0, 0.5, 0.5 * kPi / 180.0 / 125.0},
                                         ZeroCase{"level_cancels_the_rate", 1.9975, 0.5, 0.0},
                                         ZeroCase{"level_above_default", 2.0025, 0.0, 0.5 * kPi / 180.0 / 125.0},
                                         ZeroCase{"fast_negative_turn", 2.0, -90.0, -90.0 * kPi / 180.0 / 125.0}),
                         [](const testing::TestParamInfo<ZeroCase>& info) { return std::string(info.param.name); });

// The first samples align the orientation to gravity and the magnetic
// heading with the gyroscope off; only then is it integrated.
TEST(Caller, AlignsFirstThenIntegrates) {
    const orvocall::CallerConfig config;
    orvocall::Caller caller(config);
    for (int i = 0; i < config.align_samples; ++i) {
        Resting(caller, 0.0);
        EXPECT_EQ(caller.orvo_state()->calc_options & ORVO_OPT_GYRO, 0u);
    }
    // The input is the same as during alignment, so the sample count alone has to bring the
    // gyroscope option back.
    Resting(caller, 0.0);
    EXPECT_EQ(caller.orvo_state()->calc_options, config.calc_options);
    EXPECT_EQ(caller.samples(), config.align_samples + 1);
}

TEST(Caller, LoweringTheOffsetByAnIncrementsWorthShrinksTheIncrement) {
    // The library lowers gyro_offset by m * sensitivity * d * 22.5 / pi; the
    // next increment from the same reading must then be (1 - m) * d.
    const double cases[][3] = {{2.01, 2.0, 5.0}, {1.99, 2.0, 5.0}, {2.3, 2.1, 8.0}, {1.7, 2.0, 2.0}};
    // Columns are offset, reading, sensitivity. For the first row the offset is 0.01 above the
    // reading; m = 0.19 lowers it by 0.19 * 0.01 to 2.0081, which leaves 0.0081, or 0.81 of d.
    // With m = 1 the offset lands on the reading. In the second row d is negative, so "lowering"
    // raises the offset.
    for (const auto& c : cases) {
        const double reading = c[1], offset = c[0], sens = c[2];
        const double d = increment_from_reading(reading, offset, sens);
        for (double m : {0.01, 0.19, 0.99, 1.0}) {
            const double lowered = offset - m * sens * d * 22.5 / kPi;
            EXPECT_NEAR(increment_from_reading(reading, lowered, sens), (1.0 - m) * d, 1e-15);
        }
    }
}

TEST(Caller, FillsConfigurationAndInputsOfTheRecord) {
    CallerConfig cfg;
    cfg.mode_code = ORVO_MODE_511;
    cfg.calc_options = 7;
    cfg.comp_gain = 0.07;
    cfg.rate_tolerance_deg = 0.8;
    cfg.mag_inclination_deg = 55.0;
    cfg.gyro_deadband = {1, 2, 3};
    cfg.gyro_sensitivity = {4.0, 5.0, 6.0};
    cfg.gyro_zero_level = {2.01, 1.99, 2.0};
    Caller caller(cfg);
    // A reference to the live record, not a copy: the checks before the first step see what
    // construction wrote, the later ones what the step left.
    const TrackerState& st = *caller.orvo_state();
    EXPECT_EQ(st.mode_code, 511);
    EXPECT_EQ(st.calc_options, 7u);
    EXPECT_EQ(st.comp_gain, 0.07);
    EXPECT_EQ(st.rate_tolerance_deg, 0.8);
    EXPECT_EQ(st.mag_inclination_deg, 55.0);
    EXPECT_EQ(st.gyro_deadband[2], 3.0);
    EXPECT_EQ(st.acc_scale_z, cfg.acc_scale_z);
    EXPECT_EQ(st.orient_yaw, 0.0);
    EXPECT_EQ(st.euler_alt_frame, 0);

    const RawGyro raw{500, 520, 511};
    // Copied before the step because offset learning may move the record's offsets during it,
    // while the increment is formed from the offset as it stood beforehand.
    const double offsets_before[3] = {st.gyro_offset[0], st.gyro_offset[1], st.gyro_offset[2]};
    step_raw(caller, raw, {0.1, -0.2, -0.97}, {20.0, 1.0, 40.0});
    for (int i = 0; i < 3; ++i) {
        // A count stands for count * 4 / 1023, so 500 reads 1.95503 and 520 reads 2.03324. The
        // reading is subtracted from the offset, so a higher count gives a smaller increment; on
        // x, with sensitivity 4, 0.01 of difference is 0.01 * pi / 90, about 3.5e-4 rad.
        const double expected = (offsets_before[i] - raw[i] * 4.0 / 1023.0) * kPi / (22.5 * cfg.gyro_sensitivity[i]);
        EXPECT_NEAR(st.gyro_axis[i].gyro_incr, expected, 1e-15) << i;
        EXPECT_EQ(st.gyro_axis[i].gyro_sign_ref, st.gyro_axis[i].gyro_incr);
    }
    EXPECT_EQ(st.acc_x, 0.1);
    EXPECT_EQ(st.acc_y, -0.2);
    EXPECT_EQ(st.acc_z, -0.97);
    // The raw z value is rebuilt from the reading in g through the configured offset and scale.
    EXPECT_EQ(st.acc_raw_z, cfg.acc_offset_z - 0.97 * cfg.acc_scale_z);
    EXPECT_EQ(st.mag_x, 20.0);
    // In this mode the vertical field arrives unchanged, unlike in modes 222 and 223 below.
    EXPECT_EQ(st.mag_z, 40.0);
}

TEST(Caller, RatesGoThroughAnIdealConverterAtTheNominalZero) {
    CallerConfig cfg;
    cfg.calc_options = ORVO_OPT_GYRO;
    Caller caller(cfg);
    caller.step_rates({125.0, -62.5, 250.0}, {0, 0, -1}, {20, 0, 40}, 1.0);
    const TrackerState& st = *caller.orvo_state();
    // At 125 samples a second, 125 deg/s over one nominal sample is 1 degree; the last argument
    // scales that, so 1.25 gives 1.25 degrees. The tight tolerance leaves no room for the zero
    // offset to move between the two steps.
    EXPECT_NEAR(st.gyro_axis[0].gyro_incr * kRadToDeg, 1.0, 1e-12);
    EXPECT_NEAR(st.gyro_axis[1].gyro_incr * kRadToDeg, -0.5, 1e-12);
    EXPECT_NEAR(st.gyro_axis[2].gyro_incr * kRadToDeg, 2.0, 1e-12);
    // A longer sample turns further.
    caller.step_rates({125.0, 0, 0}, {0, 0, -1}, {20, 0, 40}, 1.25);
    EXPECT_NEAR(st.gyro_axis[0].gyro_incr * kRadToDeg, 1.25, 1e-12);
}

TEST(Caller, LeavesTheVerticalFieldToTheLibraryInModes222And223) {
    for (std::int32_t mode : {ORVO_MODE_222, ORVO_MODE_223}) {
        CallerConfig cfg;
        cfg.mode_code = mode;
        Caller caller(cfg);
        step_raw(caller, {511, 511, 511}, {0, 0, -1}, {20, 0, 40});
        // This asks just that the 40 passed in does not survive the step; the value that takes its
        // place is not pinned down. The horizontal x component must stay as given.
        EXPECT_NE(caller.orvo_state()->mag_z, 40.0) << mode;
        EXPECT_EQ(caller.orvo_state()->mag_x, 20.0) << mode;
    }
}

TEST(Caller, StartUpAlignmentTakesTheAttitudeFromGravityAndField) {
    const Attitude truth{30 * kDegToRad, 10 * kDegToRad, -5 * kDegToRad};
    SensorConfig sensors;
    // Without noise the readings fix the attitude, which allows 1e-9 from the first sample on. The
    // gyroscope keeps its default errors, as its option is cleared while aligning.
    sensors.acc_noise_g = 0.0;
    sensors.mag_noise = 0.0;
    CallerConfig cfg;
    cfg.align_samples = 5;
    Caller caller(cfg);
    SensorSimulator sim(MotionScript("still", {{0.0, truth}, {1.0, truth}}), sensors, 2);
    SensorSample s;
    for (int i = 0; i < cfg.align_samples; ++i) {
        ASSERT_TRUE(sim.next(s));
        const Orientation o = step_raw(caller, s.gyro_raw, s.acc, s.mag);
        EXPECT_EQ(caller.orvo_state()->calc_options, cfg.calc_options & ~ORVO_OPT_GYRO);
        EXPECT_NEAR(o.yaw, truth.yaw, 1e-9);
        EXPECT_NEAR(o.pitch, truth.pitch, 1e-9);
        EXPECT_NEAR(o.roll, truth.roll, 1e-9);
    }
    ASSERT_TRUE(sim.next(s));
    step_raw(caller, s.gyro_raw, s.acc, s.mag);
    EXPECT_EQ(caller.orvo_state()->calc_options, cfg.calc_options);
}

TEST(Caller, OffsetLearningFindsTheConvertersZeroLevelAtRest) {
    // A resting, level device whose true zero levels differ from the
    // driver's nominal 2.0 by about one converter step on each axis.
    SensorConfig sensors;
    sensors.gyro.zero_level = {2.0045, 1.9962, 2.0027};
    sensors.gyro.zero_drift_per_s = {0, 0, 0};
    sensors.gyro.zero_walk = {0, 0, 0};
    CallerConfig cfg;
    const MotionScript still("still", {{0.0, {}}, {20.0, {}}});
    Caller caller(cfg);
    SensorSimulator sim(still, sensors, 3);
    SensorSample s;
    Orientation o;
    while (sim.next(s)) o = step_raw(caller, s.gyro_raw, s.acc, s.mag);
    // Half a converter step is about 0.00196. The true levels lie 0.0045, 0.0038 and 0.0027 from
    // the nominal 2.0, so an offset that stayed there would fail on every axis.
    const double step = 4.0 / 1023.0;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(caller.orvo_state()->gyro_offset[i], sensors.gyro.zero_level[i], 0.5 * step) << i;
    // Without learning the yaw would have drifted by about 0.9 deg/s * 20 s.
    EXPECT_LT(std::fabs(o.yaw) * kRadToDeg, 2.0);
}

}  // namespace
}  // namespace rig
