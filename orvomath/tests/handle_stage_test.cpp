// Handle_Calc: capture at a stillness count of 12, then follow the
// measurement plus offset within a 2 degree band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "constants.h"
#include "orvomath.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;
using orvo_test::same_bits;

constexpr double kDeg = orvo::kDegToRad;
using orvo::kPi;
using orvo::kTwoPi;

// Element i of the band arrays: its angle and its absolute measurement.
double TrackerState::*const kAngle[6] = {&TrackerState::orient_roll,      &TrackerState::orient_pitch,
                                         &TrackerState::orient_yaw,       &TrackerState::orient_roll_alt,
                                         &TrackerState::orient_pitch_alt, &TrackerState::orient_yaw_alt};
// The order must match kAngle, since one index i also selects handle_band_hi, handle_band_lo,
// handle_offset and gyro_still_count. Reordering one table alone would pair an angle with another
// axis's measurement or counter.
double TrackerState::*const kMeasure[6] = {&TrackerState::acc_roll_avg,      &TrackerState::acc_pitch_avg,
                                           &TrackerState::mag_heading_avg,   &TrackerState::acc_roll_alt_avg,
                                           &TrackerState::acc_pitch_alt_avg, &TrackerState::mag_heading_alt_avg};
// Elements whose values wrap at pi: roll and yaw of both frames. The two pitch elements are the
// linear ones and keep plain arithmetic.
constexpr int kCircular[] = {0, 2, 3, 5};
constexpr int kLinear[] = {1, 4};

// One record seen through a single axis. The band and offset stay in s between steps, so following
// needs an earlier capture or a band set by hand.
struct Axis {
    TrackerState s = make_state(ORVO_MODE_1023, orvo_test::kAllOptions);
    int i;
    // Elements 3 to 5 belong to the alternate frame, and Handle_Calc works only on the leading
    // frame. Without this flag their steps would change nothing.
    explicit Axis(int element) : i(element) { s.euler_alt_frame = element >= 3 ? 1 : 0; }
    double& angle() { return s.*kAngle[i]; }
    double& measure() { return s.*kMeasure[i]; }
    double hi() const { return s.handle_band_hi[i]; }
    double lo() const { return s.handle_band_lo[i]; }
    double offset() const { return s.handle_offset[i]; }
    void step(uint8_t count, double m) {
        s.gyro_still_count[i] = count;
        measure() = m;
        Handle_Calc(&s);
    }
    // Capture at angle a with measurement m.
    void capture(double a, double m) {
        angle() = a;
        step(12, m);
    }
};

// Degrees to radians, wrapped once, for expected values.
double rad(double deg) {
    // One turn is enough because the tables stay within 180 degrees either way.
    double r = deg * kDeg;
    if (r > kPi) r -= kTwoPi;
    if (r < -kPi) r += kTwoPi;
    return r;
}

TEST(HandleCalc, BelowTwelveNothingChanges) {
    for (int i = 0; i < 6; ++i) {
        Axis x(i);
        x.angle() = 0.5;
        x.s.handle_band_hi[i] = 0.1;
        x.s.handle_band_lo[i] = 0.0;
        x.s.gyro_still_count[i] = 11;
        // The value 2.0 is far outside the band of 0 to 0.1, so a follow at count 11 would show.
        // All inputs are set before the copy, leaving the call as the only source of a difference.
        x.measure() = 2.0;
        const TrackerState before = x.s;
        Handle_Calc(&x.s);
        EXPECT_EQ(std::memcmp(&x.s, &before, sizeof before), 0) << i;
    }
}

TEST(HandleCalc, CaptureAtTwelveLeavesTheAngle) {
    for (int i = 0; i < 6; ++i) {
        Axis x(i);
        x.capture(0.5, 0.3);
        EXPECT_EQ(x.angle(), 0.5) << i;
        // Bit comparison fixes the order of the arithmetic: the upper edge is the angle plus one
        // degree, and the lower edge is that rounded result minus two degrees, not the angle minus
        // one.
        EXPECT_TRUE(same_bits(x.hi(), 0.5 + 0.017453292519943278)) << i;
        EXPECT_TRUE(same_bits(x.lo(), x.hi() - 0.034906585039886556)) << i;
        EXPECT_TRUE(same_bits(x.offset(), 0.5 - 0.3)) << i;
        EXPECT_NEAR(x.offset(), 0.2, 1e-16);
    }
}

TEST(HandleCalc, FollowingPushesTheBandAndSetsItsCentre) {
    for (int i = 0; i < 6; ++i) {
        Axis x(i);
        x.capture(0.5, 0.3);
        const double off = x.offset();
        // The offset is about 0.2, so the carried value is about 0.5349, above the captured upper
        // edge of 0.5175. That edge moves to the value, the lower edge trails two degrees behind
        // at 0.5, and the angle takes the centre.
        x.step(13, 0.3 + 0.034906585039886556);  // carries to 0.5 + 2 deg
        const double v = 0.3 + 0.034906585039886556 + off;
        EXPECT_TRUE(same_bits(x.hi(), v)) << i;
        EXPECT_TRUE(same_bits(x.lo(), v - 0.034906585039886556)) << i;
        EXPECT_TRUE(same_bits(x.angle(), v - 0.017453292519943278)) << i;
        EXPECT_NEAR(x.lo(), 0.5, 1e-15) << i;
        EXPECT_NEAR(x.angle(), 0.5 + kDeg, 1e-15) << i;

        // Inside the band the angle is left as it was, even outside the band.
        x.angle() = 1.25;
        const double hi = x.hi(), lo = x.lo();
        // The carried value is 0.31 + 0.2 = 0.51, between the edges 0.5 and 0.5349, so nothing
        // moves. A count of 200 follows just as 13 does; only 12 captures.
        x.step(200, 0.31);
        EXPECT_EQ(x.angle(), 1.25) << i;
        EXPECT_EQ(x.hi(), hi);
        EXPECT_EQ(x.lo(), lo);
    }
}

// Circular axes in degrees: capture at a with offset 0, then one carried value.
TEST(HandleCalc, CircularBandMovesTheShorterWayAcrossPi) {
    // Rows marked inside never have their hi, lo and angle read. In the last row -90.5 lies beyond
    // both edges of the band 89 to 91, 178.5 degrees above the upper and 179.5 below the lower,
    // and the expected move is down.
    struct Case {
        double a, v;
        bool inside;
        double hi, lo, angle;  // expected after following, degrees
        double cap_hi, cap_lo;
    } cases[] = {
        {179.5, 180.0, true, 0, 0, 0, -179.5, 178.5},
        {179.5, -179.6, true, 0, 0, 0, -179.5, 178.5},
        {179.5, -178.5, false, -178.5, 179.5, -179.5, -179.5, 178.5},  // up across pi
        {178.8, -179.6, false, -179.6, 178.4, 179.4, 179.8, 177.8},    // up, centre wraps
        {-179.8, 178.5, false, -179.5, 178.5, 179.5, -178.8, 179.2},   // down across -pi
        {0.0, 20.0, false, 20.0, 18.0, 19.0, 1.0, -1.0},
        {0.0, -20.0, false, -18.0, -20.0, -19.0, 1.0, -1.0},
        {0.0, 179.0, false, 179.0, 177.0, 178.0, 1.0, -1.0},      // near the opposite point: up
        {0.0, -178.0, false, -176.0, -178.0, -177.0, 1.0, -1.0},  // down
        {90.0, -100.0, false, -100.0, -102.0, -101.0, 91.0, 89.0},
        {90.0, -90.5, false, -88.5, -90.5, -89.5, 91.0, 89.0},  // opposite the band: down
    };
    for (int i : kCircular) {
        for (const Case& c : cases) {
            Axis x(i);
            // Equal angle and measurement give offset 0, so the next measurement is itself the
            // carried value.
            x.capture(rad(c.a), rad(c.a));
            EXPECT_NEAR(x.hi(), rad(c.cap_hi), 1e-13) << i << " " << c.a;
            EXPECT_NEAR(x.lo(), rad(c.cap_lo), 1e-13) << i << " " << c.a;
            const double before = 0.123;
            // Following never reads the old angle, so this marker survives only if the value was
            // inside the band.
            x.angle() = before;
            x.step(13, rad(c.v));
            if (c.inside) {
                EXPECT_EQ(x.angle(), before) << i << " " << c.a << " -> " << c.v;
                EXPECT_NEAR(x.hi(), rad(c.cap_hi), 1e-13);
                continue;
            }
            // Edges are compared as plain numbers, not modulo a turn. For 179.5 moving to -178.5
            // the lower edge is -180.5, which must be stored as 179.5.
            EXPECT_NEAR(x.hi(), rad(c.hi), 1e-13) << i << " " << c.a << " -> " << c.v;
            EXPECT_NEAR(x.lo(), rad(c.lo), 1e-13) << i << " " << c.a << " -> " << c.v;
            EXPECT_NEAR(x.angle(), rad(c.angle), 1e-13) << i << " " << c.a << " -> " << c.v;
        }
    }
}

TEST(HandleCalc, CircularOffsetIsRewrappedAgainstTheMeasurement) {
    for (int i : kCircular) {
        Axis x(i);
        x.capture(3.0, 3.1);
        const double off = x.offset();
        // The measurement crosses pi: the carried value stays near 3.08.
        x.step(13, -3.1);
        // The offset is about -0.1, so -3.1 carries to -3.2, below -pi. The whole turn is added to
        // the stored offset, not just to the result, and later calls start from it.
        EXPECT_TRUE(same_bits(x.offset(), off + kTwoPi)) << i;
        const double v = -3.1 + (off + kTwoPi);
        EXPECT_NEAR(v, 3.0832, 1e-4);
        EXPECT_TRUE(same_bits(x.hi(), v)) << i;
        EXPECT_TRUE(same_bits(x.angle(), v - kDeg)) << i;
        // And back.
        x.step(14, 3.1);
        // The carried value would now be about 9.28, so the turn comes off again. The sum is
        // written out in steps because adding and subtracting 2 pi need not restore the original
        // bits.
        EXPECT_TRUE(same_bits(x.offset(), off + kTwoPi - kTwoPi)) << i;
        EXPECT_NEAR(x.lo(), 3.0, 1e-15) << i;
    }
}

// A circular angle or offset more than a turn out: the band, offset and
// angle come back onto [-pi, pi] at the same place on the circle.
TEST(HandleCalc, FarOutCircularValuesComeBackOntoTheCircle) {
    const auto on_circle = [](double x) { return x >= -kPi && x <= kPi; };
    // The remainder is the signed distance to the nearest whole number of turns, so values any
    // number of turns apart compare as equal.
    const auto same_place = [](double x, double y) { return std::fabs(std::remainder(x - y, kTwoPi)) < 1e-12; };
    for (int i : kCircular) {
        // A single step of 2 pi is too little here: 10 needs two turns to reach -2.57, and 15.9
        // needs three to reach -2.95.
        for (double far : {10.0, -10.0, 15.9, -15.9}) {
            Axis x(i);
            x.capture(far, 0.0);
            EXPECT_TRUE(on_circle(x.hi()) && on_circle(x.lo())) << i << " " << far << ": " << x.hi() << " " << x.lo();
            EXPECT_TRUE(same_place(x.hi(), far + kDeg)) << i << " " << far;
            EXPECT_TRUE(same_bits(x.angle(), far)) << i;  // the capture leaves the angle

            Axis y(i);
            y.capture(0.0, 0.0);
            // Replacing the offset after the capture sends the large value through the following
            // path. The offset is read back after the step, so v is on the circle only if the
            // stored offset was reduced.
            y.s.handle_offset[i] = far;
            y.step(13, 0.2);
            const double v = 0.2 + y.offset();
            EXPECT_TRUE(on_circle(v)) << i << " " << far << ": " << v;
            EXPECT_TRUE(same_place(v, 0.2 + far)) << i << " " << far;
            EXPECT_TRUE(on_circle(y.angle()) && on_circle(y.hi()) && on_circle(y.lo())) << i << " " << far;
        }
    }
}

// The same through the pipeline: an offset below the carried-state limit
// gives an orientation on the circle.
TEST(HandleCalc, FarOffsetThroughThePipelineGivesAnAngleOnTheCircle) {
    TrackerState s = make_state(ORVO_MODE_222, orvo_test::kAllOptions);
    s.acc_z = -1.0;
    s.mag_x = 0.25;
    s.mag_z = 0.43;
    // A count already past 12 matters, as a capture would overwrite the offset set below.
    s.gyro_still_count[0] = 20;
    s.handle_offset[0] = 15.9;
    // The record carries over between calls, so the later passes start from the band and offset
    // the earlier ones left.
    for (int n = 0; n < 3; ++n) {
        All_Calc_Orvo(&s);
        EXPECT_LE(std::fabs(s.orient_roll), kPi) << n;
        EXPECT_LE(std::fabs(s.handle_band_hi[0]), kPi) << n;
    }
}

// A value equal to both edges of a zero-width band counts as outside it. The band reopens upward
// from the value to its two degree width, and the angle moves to the new centre.
TEST(HandleCalc, DegenerateBandHoldsNothing) {
    Axis x(0);
    x.s.handle_band_hi[0] = 0.5;
    x.s.handle_band_lo[0] = 0.5;
    x.s.handle_offset[0] = 0;
    x.step(13, 0.5);
    EXPECT_EQ(x.lo(), 0.5);
    EXPECT_TRUE(same_bits(x.hi(), 0.5 + 0.034906585039886556));
    EXPECT_TRUE(same_bits(x.angle(), 0.5 + 0.017453292519943278));
}

TEST(HandleCalc, LinearAxisIsNeverWrapped) {
    for (int i : kLinear) {
        Axis x(i);
        x.capture(89.5 * kDeg, 89.5 * kDeg);
        EXPECT_NEAR(x.hi(), 90.5 * kDeg, 1e-15) << i;
        EXPECT_NEAR(x.lo(), 88.5 * kDeg, 1e-15) << i;
        // The band of 88.5 to 90.5 is pushed up to 90 to 92, then down to 70 to 72 by the next
        // step; passing 90 degrees has no special effect.
        x.step(13, 92 * kDeg);
        EXPECT_NEAR(x.hi(), 92 * kDeg, 1e-15) << i;
        EXPECT_NEAR(x.lo(), 90 * kDeg, 1e-15) << i;
        EXPECT_NEAR(x.angle(), 91 * kDeg, 1e-15) << i;
        x.step(14, 70 * kDeg);
        EXPECT_NEAR(x.lo(), 70 * kDeg, 1e-15) << i;
        EXPECT_NEAR(x.hi(), 72 * kDeg, 1e-15) << i;
        EXPECT_NEAR(x.angle(), 71 * kDeg, 1e-15) << i;

        // Beyond pi: neither the offset nor the band nor the angle wraps.
        Axis y(i);
        y.capture(3.1, 0.1);
        EXPECT_TRUE(same_bits(y.hi(), 3.1 + kDeg));
        // The offset is 3.0, so the carried value is 3.3 and the centre about 3.28, both above pi.
        // A circular axis would bring them round to negative values.
        y.step(13, 0.3);
        EXPECT_TRUE(same_bits(y.offset(), 3.1 - 0.1)) << i;
        EXPECT_TRUE(same_bits(y.hi(), 0.3 + (3.1 - 0.1))) << i;
        EXPECT_GT(y.angle(), kPi) << i;
    }
}

TEST(HandleCalc, OnlyTheLeadingFrameIsTouched) {
    for (int leader = 0; leader < 2; ++leader) {
        TrackerState s = make_state(ORVO_MODE_1023, orvo_test::kAllOptions);
        s.euler_alt_frame = static_cast<uint8_t>(leader);
        for (int i = 0; i < 6; ++i) {
            s.*kAngle[i] = 0.1 * (i + 1);
            // With offset 0 and count 20 each axis is ready to follow to about 0.98, a value none
            // of the starting angles has. An axis that stays put can therefore only have been
            // skipped for its frame.
            s.*kMeasure[i] = 1.0;  // far outside every band
            s.handle_band_hi[i] = 0.01;
            s.handle_band_lo[i] = -0.01;
            s.handle_offset[i] = 0;
            s.gyro_still_count[i] = 20;
        }
        const TrackerState before = s;
        Handle_Calc(&s);
        for (int i = 0; i < 6; ++i) {
            // Comparing "changed" with led checks both directions: the leading three must move and
            // the other three must not.
            const bool led = (i >= 3) == (leader == 1);
            EXPECT_EQ(s.*kAngle[i] != before.*kAngle[i], led) << leader << " " << i;
            EXPECT_EQ(s.handle_band_hi[i] != before.handle_band_hi[i], led) << leader << " " << i;
            EXPECT_EQ(s.handle_band_lo[i] != before.handle_band_lo[i], led) << leader << " " << i;
        }
    }
}

TEST(HandleCalc, AxesFollowTheirOwnCounters) {
    TrackerState s = make_state(ORVO_MODE_1023, orvo_test::kAllOptions);
    s.orient_roll = 0.2;
    s.orient_pitch = 0.2;
    s.orient_yaw = 0.2;
    s.acc_roll_avg = s.acc_pitch_avg = s.mag_heading_avg = 1.0;
    // Empty bands at 0 with measurements of 1.0 would move any axis that follows, so the counters
    // alone decide the three outcomes below.
    for (int i = 0; i < 3; ++i) s.handle_band_hi[i] = s.handle_band_lo[i] = s.handle_offset[i] = 0;
    s.gyro_still_count[0] = 11;
    s.gyro_still_count[1] = 12;
    s.gyro_still_count[2] = 13;
    Handle_Calc(&s);
    EXPECT_EQ(s.handle_band_hi[0], 0.0);  // idle
    EXPECT_EQ(s.orient_roll, 0.2);
    EXPECT_TRUE(same_bits(s.handle_offset[1], 0.2 - 1.0));  // captured
    EXPECT_EQ(s.orient_pitch, 0.2);
    EXPECT_TRUE(same_bits(s.orient_yaw, 1.0 - kDeg));  // followed
}

}  // namespace
