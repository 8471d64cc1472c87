// Rest detection, offset learning and the calibration request, run through
// Comp_Calc with the fields it reads set directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "constants.h"
#include "orvomath.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;

// The three factors are shares of 22.5/pi = 7.16197: 1, 19 and 99 percent. A weak update and a
// served calibration in the same call thus add up to the whole, which Calibration checks to 1e-13.
constexpr double kWeak = 0.07161972439135299;
constexpr double kStrong = 1.3607747634357068;
constexpr double kCalib = 7.090352714743945;
using orvo::kPi;
// The sensitivities differ so that an update scaled with another axis's value misses the expected
// offset.
const double kSens[3] = {2.0, 2.5, 3.0};

// One converter step of an axis in radians per sample.
double step_of(double sensitivity) { return (0.0039100684261974585 / sensitivity) * 0.13962634015954623; }

// Primary frame leading, every angle rate 0, device not turning.
TrackerState rest_state() {
    TrackerState s = make_state(ORVO_MODE_511, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    for (int i = 0; i < 3; ++i) {
        s.gyro_sensitivity[i] = kSens[i];
        // Starting offsets 2.0, 1.5 and 1.0, one value per axis, so that a write to the wrong axis
        // shows.
        s.gyro_offset[i] = 2.0 - 0.5 * i;
    }
    return s;
}

void set_accum(TrackerState& s, double v) {
    for (int i = 0; i < 3; ++i)
        for (double& a : s.gyro_axis[i].gyro_accum) a = v;
}

// Exact comparison is enough: the values are either the 1.0 put in by set_accum or the 0.0 left by
// a strong update, with no arithmetic in between.
bool accum_is(const TrackerState& s, double v) {
    for (int i = 0; i < 3; ++i)
        for (double a : s.gyro_axis[i].gyro_accum)
            if (a != v) return false;
    return true;
}

// A constant increment on every axis from a fresh record: the call of the
// first weak and of the first strong update.
struct SequenceCase {
    const char* name;
    double increment;
    // Call, counted from 1, on which comp_still_count reaches 3 and the weak updates start.
    int first_rest;
    // Four calls after first_rest, when comp_rest_count has gone from -1 to -5.
    int first_strong;
};

class RestSequence : public ::testing::TestWithParam<SequenceCase> {};

// Stillness compares an increment with its value two calls back, which is 0 for the first two
// calls. With 0.0001 the change is within the limit at once, so the still count is 3 on call 3.
// With 0.001 calls 1 and 2 exceed it; from call 3 on the change is 0, the count is 3 on call 5,
// and the strong update follows on call 9.
TEST_P(RestSequence, FirstWeakAndStrongUpdatesComeOnTheirCalls) {
    const SequenceCase& c = GetParam();
    TrackerState s = rest_state();
    double offset[3] = {s.gyro_offset[0], s.gyro_offset[1], s.gyro_offset[2]};
    for (int call = 1; call <= 12; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = c.increment;
        // Refilled before each call, so the check below tells whether this very call cleared the
        // accumulators, not an earlier one.
        set_accum(s, 1.0);
        s.status_bits = 0;
        Comp_Calc(&s);
        const bool rest = call >= c.first_rest, strong = call >= c.first_strong;
        for (int i = 0; i < 3; ++i) {
            // The two subtractions stay separate and in this order because the offsets are
            // compared bit for bit; one subtraction with a summed factor could round differently.
            // For axis 0 at 0.0001 the weak step is 2 * 0.0001 * 0.07162 = 1.43e-5 and the strong
            // one 2.72e-4.
            if (rest) offset[i] -= kSens[i] * c.increment * kWeak;
            if (strong) offset[i] -= kSens[i] * c.increment * kStrong;
            EXPECT_EQ(s.gyro_offset[i], offset[i]) << "axis " << i;
        }
        // The row that is still at once counts from call 1; the other row loses its first two
        // calls.
        const int still = c.first_rest == 3 ? call : std::max(0, call - 2);
        EXPECT_EQ(s.comp_still_count, still);
        // The rest count runs downwards: -1 on the first resting call, -5 on the first strong one.
        EXPECT_EQ(s.comp_rest_count, rest ? -(call - c.first_rest + 1) : 0);
        EXPECT_TRUE(accum_is(s, strong ? 0.0 : 1.0));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RestSequence,
                         ::testing::Values(SequenceCase{"within_one_and_a_half_steps", 0.0001, 3, 7},
                                           SequenceCase{"beyond_one_and_a_half_steps", 0.001, 5, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// One call: x's increment against its value two calls back, y and z still
// with non-zero increments, the leading frame's rates, the two counters.
struct CounterCase {
    const char* name;
    // Counter values before the call; the record stores both as int8_t, so rows may use -128 to
    // 127.
    int still_before, rest_before;
    double incr_x;
    double rates[3];      // heading, pitch, roll of the primary frame
    double alt_rates[3];  // the same of the alternate frame
    uint8_t alt_frame;
    // Goes into gyro_rate_norm. At pi/12 or above it blocks the weak update but not the strong
    // one.
    double omega;
    int still_after, rest_after;
    // Which updates the call must make; they are independent, as the omega rows show.
    bool weak, strong;
};

// For sensitivity 2.0 one step is about 0.000273, so the limit is about 0.000409. It is defined
// ahead of kCounterCases because objects in one source file are initialized in order of definition
// and the table copies it.
const double kLimitX = 1.5 * step_of(kSens[0]);

// The rows sit on both sides of each threshold: a still count of 3, rates strictly below 0.0003, a
// rest count of -5. Going past 99 or -99 puts a counter back to 50 or -50, which keeps the int8_t
// from overflowing while the device stays in rest. A positive rest count is left as it is, moving
// or not, and permits weak updates but no strong ones.
const CounterCase kCounterCases[] = {
    {"still_count_grows", 5, 0, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 6, -1, true, false},
    {"still_count_99_becomes_50", 99, 0, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 50, -1, true, false},
    {"still_count_98_becomes_99", 98, 0, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 99, -1, true, false},
    {"still_count_127_becomes_50", 127, 0, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 50, -1, true, false},
    {"still_count_reaches_3", 2, 0, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 3, -1, true, false},
    {"still_count_2_is_not_rest", 1, -3, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 2, 0, false, false},
    {"exactly_one_and_a_half_steps_is_still", 10, 0, kLimitX, {0, 0, 0}, {0, 0, 0}, 0, 0, 11, -1, true, false},
    {"beyond_one_and_a_half_steps_resets",
     50,
     -3,
     std::nextafter(kLimitX, 1.0),
     {0, 0, 0},
     {0, 0, 0},
     0,
     0,
     0,
     0,
     false,
     false},
    {"rest_minus_4_reaches_strong", 10, -4, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 11, -5, true, true},
    {"rest_minus_99_becomes_minus_50", 10, -99, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 11, -50, true, true},
    {"rest_minus_128_becomes_minus_50", 10, -128, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 11, -50, true, true},
    {"positive_rest_count_kept", 10, 5, 0.0001, {0, 0, 0}, {0, 0, 0}, 0, 0, 11, 5, true, false},
    {"positive_rest_count_kept_when_moving", 10, 5, 0.0001, {0.001, 0, 0}, {0, 0, 0}, 0, 0, 11, 5, false, false},
    {"heading_rate_0_0003_is_not_rest", 10, -3, 0.0001, {0.0003, 0, 0}, {0, 0, 0}, 0, 0, 11, 0, false, false},
    {"pitch_rate_0_0003_is_not_rest", 10, -3, 0.0001, {0, -0.0003, 0}, {0, 0, 0}, 0, 0, 11, 0, false, false},
    {"roll_rate_0_0003_is_not_rest", 10, -3, 0.0001, {0, 0, 0.0003}, {0, 0, 0}, 0, 0, 11, 0, false, false},
    {"rates_just_below_are_rest", 10, -3, 0.0001, {0.00029, -0.00029, 0.00029}, {0, 0, 0}, 0, 0, 11, -4, true, false},
    {"alternate_frame_reads_its_own_rates",
     10,
     -3,
     0.0001,
     {0.001, 0.001, 0.001},
     {0, 0, 0},
     1,
     0,
     11,
     -4,
     true,
     false},
    {"alternate_heading_rate_is_not_rest", 10, -3, 0.0001, {0, 0, 0}, {0.0003, 0, 0}, 1, 0, 11, 0, false, false},
    {"alternate_roll_rate_is_not_rest", 10, -3, 0.0001, {0, 0, 0}, {0, 0, -0.0005}, 1, 0, 11, 0, false, false},
    {"omega_pi_over_12_skips_the_weak_update",
     10,
     -10,
     0.0001,
     {0, 0, 0},
     {0, 0, 0},
     0,
     0.2617993877991492,
     11,
     -11,
     false,
     true},
    {"omega_just_below_pi_over_12",
     10,
     -1,
     0.0001,
     {0, 0, 0},
     {0, 0, 0},
     0,
     std::nextafter(0.2617993877991492, 0.0),
     11,
     -2,
     true,
     false},
};

class RestCounters : public ::testing::TestWithParam<CounterCase> {};

TEST_P(RestCounters, StepAsTheRestMachineSays) {
    const CounterCase& c = GetParam();
    TrackerState s = rest_state();
    s.comp_still_count = static_cast<int8_t>(c.still_before);
    s.comp_rest_count = static_cast<int8_t>(c.rest_before);
    s.euler_alt_frame = c.alt_frame;
    s.gyro_rate_norm = c.omega;
    s.mag_heading_rate = c.rates[0];
    s.acc_pitch_rate = c.rates[1];
    s.acc_roll_rate = c.rates[2];
    s.mag_heading_alt_rate = c.alt_rates[0];
    s.acc_pitch_alt_rate = c.alt_rates[1];
    s.acc_roll_alt_rate = c.alt_rates[2];
    const double incr[3] = {c.incr_x, 0.0002, -0.0003};
    s.gyro_axis[0].gyro_incr = incr[0];
    // For y and z the increment equals its value two calls back, so they are still although the
    // values, up to 0.0003, are not zero. x alone decides the stillness, its increment being
    // measured against the fresh record's earlier value.
    for (int i = 1; i < 3; ++i) s.gyro_axis[i].gyro_incr = s.gyro_axis[i].gyro_incr_prev2 = incr[i];
    set_accum(s, 1.0);
    const double before[3] = {s.gyro_offset[0], s.gyro_offset[1], s.gyro_offset[2]};
    Comp_Calc(&s);
    EXPECT_EQ(s.comp_still_count, c.still_after);
    EXPECT_EQ(s.comp_rest_count, c.rest_after);
    for (int i = 0; i < 3; ++i) {
        double expected = before[i];
        if (c.weak) expected -= kSens[i] * incr[i] * kWeak;
        if (c.strong) expected -= kSens[i] * incr[i] * kStrong;
        EXPECT_EQ(s.gyro_offset[i], expected) << "axis " << i;
    }
    // The accumulators are cleared by a strong update; a weak one leaves them alone.
    EXPECT_TRUE(accum_is(s, c.strong ? 0.0 : 1.0));
}

INSTANTIATE_TEST_SUITE_P(Cases, RestCounters, ::testing::ValuesIn(kCounterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The calibration request, served (or not) in one call that may reach the
// strong update. The device is still; the orientation is reset to the averaged
// gravity tilt when the request is served.
struct CalibCase {
    const char* name;
    int request_before, rest_before;
    double heading_rate;
    double ax, ay, az;
    // May equal request_before even when served is set: a device on its side is reset and learned
    // from, yet the request stays.
    int request_after;
    // served: the larger offset step and the orientation reset took place. strong: the rest count
    // reached -5 or beyond. scale_estimated: acc_scale_z was replaced.
    bool served, strong, scale_estimated;
};

const CalibCase kCalibCases[] = {
    {"level_served_and_cleared", 1, -4, 0, 0, 0, -1, 0, true, true, false},
    {"on_its_side_stays_pending", 1, -4, 0, 0.9, 0.3, -0.5, 1, true, true, false},
    {"q_exactly_a_quarter_stays_pending", 1, -4, 0, 0.75, 0.4330127018922193, -1.5, 1, true, true, false},
    {"magnitude_off_estimates_the_scale", 1, -4, 0, 0, 0, -1.1, 0, true, true, true},
    {"magnitude_off_tilted_estimates_the_scale", 3, -20, 0, 0.3, -0.2, -1.2, 0, true, true, true},
    {"magnitude_within_0_05_keeps_the_scale", 1, -4, 0, 0, 0, -1.04, 0, true, true, false},
    {"no_request_plain_strong_update", 0, -4, 0, 0, 0, -1.1, 0, false, true, false},
    {"negative_request_cleared_by_a_strong_update", -3, -4, 0, 0, 0, -1, 0, false, true, false},
    {"negative_request_kept_on_its_side", -3, -4, 0, 0.9, 0.3, -0.5, -3, false, true, false},
    {"settling_does_not_serve", 1, -2, 0, 0, 0, -1.1, 1, false, false, false},
    {"learning_off_never_serves", 1, 5, 0, 0, 0, -1.1, 1, false, false, false},
    {"moving_keeps_it_pending", 1, -20, 0.001, 0, 0, -1.1, 1, false, false, false},
};

class Calibration : public ::testing::TestWithParam<CalibCase> {};

TEST_P(Calibration, IsServedOnStrongUpdatesOnly) {
    const CalibCase& c = GetParam();
    // Both frames take a turn at leading, because the served request resets the leading frame and
    // leaves the other alone.
    for (uint8_t alt : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "alt " << int(alt));
        TrackerState s = rest_state();
        s.euler_alt_frame = alt;
        s.comp_calib_request = static_cast<int8_t>(c.request_before);
        s.comp_rest_count = static_cast<int8_t>(c.rest_before);
        s.comp_still_count = 10;
        s.mag_heading_rate = s.mag_heading_alt_rate = c.heading_rate;
        s.acc_x_avg = c.ax;
        s.acc_y_avg = c.ay;
        s.acc_z_avg = c.az;
        s.acc_offset_z = 100.0;
        s.acc_raw_z = 350.0;
        s.acc_scale_z = 7.0;
        // Four different tilt means, so that reading the wrong angle or the wrong frame's mean
        // gives a visibly wrong orientation.
        s.acc_roll_avg = -0.03;
        s.acc_pitch_avg = 0.02;
        s.acc_roll_alt_avg = 0.04;
        s.acc_pitch_alt_avg = -0.05;
        s.orient_yaw = s.orient_yaw_alt = 0.7;
        s.orient_pitch = s.orient_pitch_alt = 0.6;
        s.orient_roll = s.orient_roll_alt = 0.5;
        s.status_bits = 0;
        const double incr[3] = {0.0001, -0.0002, 0.00015};
        for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = s.gyro_axis[i].gyro_incr_prev2 = incr[i];
        const double before[3] = {s.gyro_offset[0], s.gyro_offset[1], s.gyro_offset[2]};
        Comp_Calc(&s);

        EXPECT_EQ(s.comp_calib_request, c.request_after);
        // Rest is decided by the rate alone here: the still count starts at 10 and the increments
        // equal those of two calls back. The rows that settle or have learning off therefore still
        // get the weak update.
        const bool rest = c.heading_rate == 0;
        for (int i = 0; i < 3; ++i) {
            double expected = before[i];
            if (rest) expected -= kSens[i] * incr[i] * kWeak;
            // A served request replaces the strong factor by the larger one; it does not add a
            // third step.
            if (c.strong) expected -= kSens[i] * incr[i] * (c.served ? kCalib : kStrong);
            EXPECT_EQ(s.gyro_offset[i], expected) << "axis " << i;
        }
        if (c.served) {
            // Weak and pending-strong update together remove the whole increment's
            // worth in offset units: sensitivity x increment x 22.5/pi.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(before[i] - s.gyro_offset[i], kSens[i] * incr[i] * 22.5 / kPi, 1e-13);
        }
        struct Frame {
            double roll, pitch, yaw;
        };
        const Frame primary{s.orient_roll, s.orient_pitch, s.orient_yaw};
        const Frame alternate{s.orient_roll_alt, s.orient_pitch_alt, s.orient_yaw_alt};
        const Frame& lead = alt ? alternate : primary;
        const Frame& other = alt ? primary : alternate;
        EXPECT_EQ(lead.roll, c.served ? (alt ? 0.04 : -0.03) : 0.5);
        EXPECT_EQ(lead.pitch, c.served ? (alt ? -0.05 : 0.02) : 0.6);
        // Gravity says nothing about heading, so the served reset puts yaw to 0 while roll and
        // pitch take their means.
        EXPECT_EQ(lead.yaw, c.served ? 0.0 : 0.7);
        EXPECT_EQ(other.roll, 0.5);
        EXPECT_EQ(other.pitch, 0.6);
        EXPECT_EQ(other.yaw, 0.7);
        const double q = (1 - c.ax * c.ax) - c.ay * c.ay;
        // A level device gives |100 - 350| / 1 = 250; the tilted row has q = 0.87 and gives about
        // 268. Otherwise the 7.0 set above must survive.
        EXPECT_EQ(s.acc_scale_z, c.scale_estimated ? std::fabs((100.0 - 350.0) / std::sqrt(q)) : 7.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Calibration, ::testing::ValuesIn(kCalibCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 0.5625 and 0.1875 leave 0.25. Were the rounded result a hair above it, the quarter row would
// test the clearing side instead of the boundary.
TEST(Calibration, QuarterCaseReallyHitsTheBoundary) {
    const double ax = 0.75, ay = 0.4330127018922193;
    EXPECT_EQ((1 - ax * ax) - ay * ay, 0.25);
}

// A sensitivity that gives no finite converter step (0, -0, one so small that
// the step overflows, NaN): the axis never counts as still, so no rest is
// detected, no offset is learned from a meaningless scale and a request stays
// pending. The control row shows the same run learning with a sound value.
struct ZeroSensCase {
    const char* name;
    double sensitivity_y;
    double incr_y;
    bool learns;
};

class ZeroSensitivity : public ::testing::TestWithParam<ZeroSensCase> {};

// A zero sensitivity makes the step infinite, and a finite change compared with an infinite limit
// would pass as still. With NaN any comparison is false. One such axis must hold back learning on
// all three.
TEST_P(ZeroSensitivity, NeverCountsAsStill) {
    const ZeroSensCase& c = GetParam();
    TrackerState s = rest_state();
    s.gyro_sensitivity[1] = c.sensitivity_y;
    s.comp_calib_request = 1;
    // Starts part-way to a strong update, so the zero asserted after the first call shows that the
    // count was reset, not merely never started.
    s.comp_rest_count = -3;
    const double before[3] = {s.gyro_offset[0], s.gyro_offset[1], s.gyro_offset[2]};
    set_accum(s, 1.0);
    s.orient_yaw = 0.7;
    for (int call = 1; call <= 40; ++call) {
        s.gyro_axis[0].gyro_incr = 0.0001;
        s.gyro_axis[1].gyro_incr = c.incr_y;
        s.gyro_axis[2].gyro_incr = -0.0001;
        Comp_Calc(&s);
        if (!c.learns) {
            ASSERT_EQ(s.comp_still_count, 0) << "call " << call;
            ASSERT_EQ(s.comp_rest_count, 0) << "call " << call;
        }
    }
    // In the control row the still count starts from 0, so the strong update comes on call 7 and
    // serves the request, well inside the 40 calls.
    if (c.learns) {
        EXPECT_NE(s.gyro_offset[0], before[0]);
        EXPECT_EQ(s.comp_calib_request, 0);
        EXPECT_EQ(s.orient_yaw, 0.0);
        EXPECT_TRUE(accum_is(s, 0.0));
        return;
    }
    // The unsound axis is y, but x and z must not learn either.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.gyro_offset[i], before[i]) << "axis " << i;
    EXPECT_EQ(s.comp_calib_request, 1);
    EXPECT_EQ(s.orient_yaw, 0.7);
    EXPECT_TRUE(accum_is(s, 1.0));
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeroSensitivity,
    ::testing::Values(ZeroSensCase{"zero", 0.0, 0.0001, false},
                      ZeroSensCase{"zero_with_infinite_increment", 0.0, kInf, false},
                      ZeroSensCase{"zero_with_nan_increment", 0.0, std::nan(""), false},
                      ZeroSensCase{"zero_with_zero_increment", 0.0, 0.0, false},
                      ZeroSensCase{"negative_zero", -0.0, 0.0001, false},
                      ZeroSensCase{"step_overflows", std::numeric_limits<double>::denorm_min(), 0.0001, false},
                      ZeroSensCase{"nan", std::nan(""), 0.0001, false}, ZeroSensCase{"control", 2.5, 0.0001, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
