// Comp_Calc: correction laws, wraps, turn-over, direct mode, correction bits
// and the increment history.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "constants.h"
#include "orvomath.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;
using orvo_test::same_bits;

using orvo::kHalfPi;
using orvo::kPi;
using orvo::kTwoPi;
// The last digits matter: the table puts references on this double and one representable step
// below it, and expects the halving at the first and not at the second. Recomputing it as 70 * pi
// / 180 gives a slightly different double and moves those rows off the edge.
constexpr double kSeventy = 1.2217304763960295;
// Factor in the motion-scaled step as the rows spell it out: error * omega * gain * kM. The
// results are compared exactly, so the expected expressions keep this order of multiplication;
// regrouping the factors can change the last bit.
constexpr double kM = 0.47746482927568656;  // 1.5 / pi

enum Axis { yaw, pitch, roll };

// One angle of the primary frame corrected from a state whose other angles
// and references are level; `roll_angle` is phi (and its reference) for the
// heading rows.
struct AngleCase {
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int32_t mode;
    Axis axis;
    // `delta` goes into the gyro rate field of the chosen axis, which the motion-scaled laws use
    // as the bound of the step; `omega` goes into gyro_rate_norm and `gain` into comp_gain. The
    // fixed-gain rows leave `delta` and `omega` at 0.
    double angle, reference, delta, omega, gain;
    double expected;
    double roll_angle = 0;
    // Bit 1 lets the heading be corrected, bit 2 the pitch and bit 4 the roll. The clear-bit rows
    // therefore use 6 (no heading), 5 (no pitch) and 3 (no roll).
    uint8_t bits = 7;
};

class PrimaryCorrection : public ::testing::TestWithParam<AngleCase> {};

// Loads one row into a fresh state, runs a single Comp_Calc and demands the exact double, with no
// tolerance. The two angles not under test are checked as well, so a law that spills over to
// another axis fails here.
TEST_P(PrimaryCorrection, MovesTheAngleAsItsLawSays) {
    const AngleCase& c = GetParam();
    TrackerState s = make_state(c.mode, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.status_bits = c.bits;
    s.gyro_rate_norm = c.omega;
    s.comp_gain = c.gain;
    // This has to come before the switch: in a roll row the switch and the assignment after it
    // overwrite both values with the row's own angle and reference.
    s.orient_roll = s.acc_roll = c.roll_angle;
    double* angle = nullptr;
    switch (c.axis) {
    case yaw:
        angle = &s.orient_yaw;
        s.mag_heading = c.reference;
        s.gyro_yaw_rate = c.delta;
        break;
    case pitch:
        angle = &s.orient_pitch;
        s.acc_pitch = c.reference;
        s.gyro_pitch_rate = c.delta;
        break;
    case roll:
        angle = &s.orient_roll;
        s.acc_roll = c.reference;
        s.gyro_roll_rate = c.delta;
        break;
    }
    *angle = c.angle;
    Comp_Calc(&s);
    EXPECT_EQ(*angle, c.expected);
    // An angle that starts level with a level reference has no error, so it must come out at
    // exactly its starting value.
    if (c.axis != yaw) {
        EXPECT_EQ(s.orient_yaw, 0.0);
    }
    if (c.axis != pitch) {
        EXPECT_EQ(s.orient_pitch, 0.0);
    }
    if (c.axis != roll) {
        EXPECT_EQ(s.orient_roll, c.roll_angle);
    }
}

// In arc_across_pi_up the error is 3.0 - -3.0 = 6.0, more than pi, so the shorter way is up. The
// plain step would be 6.0 * kM = 2.86, over half of the 0.4 increment, so the move is cut to 0.5 *
// 0.4 = 0.2: 3.2, wrapped to -3.083. With gain 0.001 the step is only 0.0029, the bound does not
// apply and the raw difference pulls the angle down instead. In fixed_pitch_halved_at_70 the
// result is 1.0 + 0.2217 * 0.1 * 0.5 = 1.0111.
const AngleCase kAngleCases[] = {
    // Motion-scaled heading, bounded along the shorter arc.
    {"arc_across_pi_up", ORVO_MODE_511, yaw, 3.0, -3.0, 0.4, 1, 1, (3.0 + 0.5 * 0.4) - kTwoPi},
    {"arc_across_pi_small_gain", ORVO_MODE_511, yaw, 3.0, -3.0, 0.4, 1, 0.001, 3.0 - 6.0 * 1.0 * 0.001 * kM},
    {"arc_across_pi_down", ORVO_MODE_511, yaw, -3.0, 3.0, -0.4, 1, 1, (-3.0 - 0.5 * 0.4) + kTwoPi},
    {"arc_near_down", ORVO_MODE_511, yaw, 0.5, 0.2, -0.1, 1, 1, 0.5 - 0.5 * 0.1},
    {"arc_near_up", ORVO_MODE_511, yaw, 0.2, 0.5, 0.1, 1, 1, 0.2 + 0.5 * 0.1},
    // A ratio of exactly 0.5 is bounded: across pi the bounded move goes up, the plain step would go down.
    {"arc_ratio_exactly_half", ORVO_MODE_511, yaw, 3.0, -3.0, 2 * (6.0 * 1.0 * 0.01 * kM), 1, 0.01,
     3.0 + 0.5 * (2 * (6.0 * 1.0 * 0.01 * kM))},
    {"arc_error_exactly_pi", ORVO_MODE_511, yaw, kPi, 0.0, 0.4, 1, 1, kPi - 0.5 * 0.4},
    {"arc_error_exactly_minus_pi", ORVO_MODE_511, yaw, -kPi, 0.0, 0.4, 1, 1, -kPi + 0.5 * 0.4},
    {"arc_zero_increment", ORVO_MODE_511, yaw, 1.0, -1.0, 0.0, 1, 1, 1.0},
    {"arc_zero_increment_no_error", ORVO_MODE_511, yaw, 1.0, 1.0, 0.0, 1, 1, 1.0},
    {"arc_mode_1023", ORVO_MODE_1023, yaw, 3.0, -3.0, 0.4, 1, 1, (3.0 + 0.5 * 0.4) - kTwoPi},
    {"arc_step_below_half", ORVO_MODE_1023, yaw, 0.5, 0.2, 0.1, 0.5, 0.2, 0.5 - (0.5 - 0.2) * 0.5 * 0.2 * kM},
    // Motion-scaled pitch, bounded by sign.
    {"sign_down", ORVO_MODE_511, pitch, 0.2, 0.1, 0.01, 1, 1, 0.2 - 0.5 * 0.01},
    {"sign_up", ORVO_MODE_511, pitch, 0.1, 0.2, -0.01, 1, 1, 0.1 + 0.5 * 0.01},
    {"sign_ignores_the_arc", ORVO_MODE_511, pitch, 1.5, -1.8, 0.01, 1, 1, 1.5 - 0.5 * 0.01},
    {"sign_small_step", ORVO_MODE_1023, pitch, 0.2, 0.1, 0.01, 1, 0.01, 0.2 - (0.2 - 0.1) * 1.0 * 0.01 * kM},
    {"sign_zero_increment", ORVO_MODE_511, pitch, 0.2, 0.1, 0.0, 1, 1, 0.2},
    // Motion-scaled roll, unbounded: the full step even when many times the increment.
    {"roll_unbounded_1023", ORVO_MODE_1023, roll, 0.3, 0.1, 0.0001, 2, 1, 0.3 - (0.3 - 0.1) * 2.0 * 1.0 * kM},
    {"roll_unbounded_511", ORVO_MODE_511, roll, -0.4, 0.25, 0.0, 0.3, 0.7, -0.4 - (-0.4 - 0.25) * 0.3 * 0.7 * kM},
    // Fixed gain, heading: raw difference, never halved, only while |phi| < pi/2.
    {"fixed_heading_unwrapped_error", ORVO_MODE_222, yaw, 3.1, -3.1, 0, 0, 0.1, 3.1 - (3.1 - -3.1) * 0.1},
    {"fixed_heading_roll_at_half_pi", ORVO_MODE_222, yaw, 1.0, 0.0, 0, 0, 0.1, 1.0, kHalfPi},
    {"fixed_heading_roll_at_minus_half_pi", ORVO_MODE_223, yaw, 1.0, 0.0, 0, 0, 0.1, 1.0, -kHalfPi},
    {"fixed_heading_roll_below_half_pi", ORVO_MODE_222, yaw, 1.0, 0.0, 0, 0, 0.1, 1.0 - 1.0 * 0.1, 1.5},
    // Fixed gain, pitch and roll: halved from 70 degrees of reference on.
    {"fixed_pitch_halved_at_70", ORVO_MODE_222, pitch, 1.0, kSeventy, 0, 0, 0.1, 1.0 - (1.0 - kSeventy) * 0.1 * 0.5},
    {"fixed_pitch_halved_at_minus_70", ORVO_MODE_222, pitch, -1.0, -kSeventy, 0, 0, 0.1,
     -1.0 - (-1.0 - -kSeventy) * 0.1 * 0.5},
    {"fixed_pitch_full_below_70", ORVO_MODE_222, pitch, 1.0, std::nextafter(kSeventy, 0.0), 0, 0, 0.1,
     1.0 - (1.0 - std::nextafter(kSeventy, 0.0)) * 0.1},
    {"fixed_pitch_halved_at_70_mode_223", ORVO_MODE_223, pitch, 1.0, kSeventy, 0, 0, 0.1,
     1.0 - (1.0 - kSeventy) * 0.1 * 0.5},
    {"fixed_pitch_full_below_70_mode_223", ORVO_MODE_223, pitch, 0.3, 0.5, 0, 0, 0.1, 0.3 - (0.3 - 0.5) * 0.1},
    {"fixed_roll_halved", ORVO_MODE_222, roll, 1.0, 1.3, 0, 0, 0.1, 1.0 - (1.0 - 1.3) * 0.1 * 0.5},
    {"fixed_roll_halved_negative", ORVO_MODE_223, roll, 0.9, -kSeventy, 0, 0, 0.1, 0.9 - (0.9 - -kSeventy) * 0.1 * 0.5},
    {"fixed_roll_full", ORVO_MODE_223, roll, -0.5, -0.2, 0, 0, 0.1, -0.5 - (-0.5 - -0.2) * 0.1},
    // No law outside the four modes; a clear bit skips the law; the wrap always runs, one step.
    {"other_mode_heading_wrapped", 0, yaw, 3.5, 0.0, 0.4, 1, 1, 3.5 - kTwoPi},
    {"other_mode_pitch_left", 0, pitch, 0.5, 0.0, 0.4, 1, 1, 0.5},
    {"other_mode_roll_wrapped", 7, roll, -3.5, 0.0, 0.4, 1, 1, -3.5 + kTwoPi},
    {"other_mode_one_step_wrap", 0, yaw, 7.0, 0.0, 0.4, 1, 1, 7.0 - kTwoPi},
    {"wrap_keeps_pi", 0, yaw, kPi, 0.0, 0.4, 1, 1, kPi},
    {"clear_bit_heading_still_wrapped", ORVO_MODE_511, yaw, 3.5, 0.0, 0.4, 1, 1, 3.5 - kTwoPi, 0, 6},
    {"clear_bit_pitch", ORVO_MODE_222, pitch, 0.5, 0.0, 0, 0, 0.1, 0.5, 0, 5},
    {"clear_bit_roll", ORVO_MODE_1023, roll, -3.5, 0.0, 0, 1, 1, -3.5 + kTwoPi, 0, 3},
};

// The generator names each case after its row, so a failure shows the row's name and not just its
// index.
INSTANTIATE_TEST_SUITE_P(Cases, PrimaryCorrection, ::testing::ValuesIn(kAngleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `theta` is the pitch, `psi` the heading and `phi` the roll, first as set on entry and then as
// expected after one call.
struct TurnOverCase {
    double theta, psi, phi;
    double theta_after, psi_after, phi_after;
};

class TurnOver : public ::testing::TestWithParam<TurnOverCase> {};

// All three bits are set, yet mode 0 has no law for the primary frame, so every change seen here
// comes from the wrap or the turn-over.
TEST_P(TurnOver, FlipsThePrimaryFramePastHalfPi) {
    const TurnOverCase& c = GetParam();
    TrackerState s =
        make_state(0, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);  // no law: only wraps and the turn-over
    s.status_bits = 7;
    s.orient_pitch = c.theta;
    s.orient_yaw = c.psi;
    s.orient_roll = c.phi;
    Comp_Calc(&s);
    EXPECT_EQ(s.orient_pitch, c.theta_after);
    EXPECT_EQ(s.orient_yaw, c.psi_after);
    EXPECT_EQ(s.orient_roll, c.phi_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnOver,
    ::testing::Values(TurnOverCase{1.6, 0.5, -0.3, kPi - 1.6, 0.5 - kPi, -0.3 + kPi},
                      TurnOverCase{-1.6, -0.5, 0.0, -kPi - -1.6, -0.5 + kPi, 0.0 + kPi},
                      TurnOverCase{kHalfPi, 0.5, 0.3, kHalfPi, 0.5, 0.3},
                      TurnOverCase{-kHalfPi, 0.5, 0.3, -kHalfPi, 0.5, 0.3},
                      // Wrapped first: 4.6 - 2pi is below -pi/2 and turns over, 4.8 - 2pi does not.
                      TurnOverCase{4.6, 0.5, 0.3, -kPi - (4.6 - kTwoPi), 0.5 - kPi, 0.3 - kPi},
                      TurnOverCase{4.8, 0.5, 0.3, 4.8 - kTwoPi, 0.5, 0.3}));

// The heading first moves from 1.2 to 1.1 and then turns to 1.1 - pi = -2.0416. The roll turns
// first, to 0.2 - pi = -2.9416, and only then moves halfway to 0.1, ending at -1.4208. Correcting
// the roll before the turn-over would give 0.15 - pi = -2.9916 instead. The roll of 0.2 on entry
// also matters to the heading, which fixed gain corrects only while the roll is within pi/2.
TEST(TurnOverOrder, FollowsTheHeadingAndPitchCorrectionsAndPrecedesTheRoll) {
    TrackerState s = make_state(ORVO_MODE_222, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.status_bits = 7;
    s.comp_gain = 0.5;
    s.orient_yaw = 1.2;
    s.mag_heading = 1.0;
    // Pitch and reference are equal, so the pitch law has no error to remove and only the
    // turn-over changes the value.
    s.orient_pitch = s.acc_pitch = 1.8;
    s.orient_roll = 0.2;
    s.acc_roll = 0.1;
    Comp_Calc(&s);
    EXPECT_EQ(s.orient_yaw, (1.2 - (1.2 - 1.0) * 0.5) - kPi);
    EXPECT_EQ(s.orient_pitch, kPi - 1.8);
    double phi = 0.2 - kPi;
    phi = phi - (phi - 0.1) * 0.5;
    EXPECT_EQ(s.orient_roll, phi);
}

// The alternate frame: motion-scaled in every mode, no turn-over, the primary
// frame left as it was.
class AlternateCorrection : public ::testing::TestWithParam<int32_t> {};

// The heading repeats the arc_across_pi_up numbers and ends at -3.083. Pitch and roll swap roles
// against the primary frame: here the pitch takes its full step, 1.7 - 0.1 * kM = 1.652, and the
// roll is the bounded one, its step of 0.477 cut to 0.05. The pitch result is still past pi/2,
// which shows that this frame does not turn over.
TEST_P(AlternateCorrection, UsesTheMotionScaledLawInEveryMode) {
    TrackerState s = make_state(GetParam(), ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.euler_alt_frame = 1;
    s.status_bits = 7;
    s.gyro_rate_norm = 1.0;
    s.comp_gain = 1.0;
    s.orient_yaw_alt = 3.0;
    s.mag_heading_alt = -3.0;
    s.gyro_yaw_rate_alt = 0.4;
    s.orient_pitch_alt = 1.7;
    s.acc_pitch_alt = 1.6;
    s.gyro_pitch_rate_alt = 0.0;  // unbounded: the pitch increment plays no part
    s.orient_roll_alt = 0.5;
    s.acc_roll_alt = -0.5;
    s.gyro_roll_rate_alt = 0.1;
    s.orient_yaw = 0.5;
    // Past pi/2 on purpose: if the primary frame were processed too, this pitch would turn over
    // and the final checks would catch it.
    s.orient_pitch = 1.6;
    s.orient_roll = 0.3;
    s.gyro_yaw_rate = s.gyro_pitch_rate = s.gyro_roll_rate = 0.1;
    Comp_Calc(&s);
    EXPECT_EQ(s.orient_yaw_alt, (3.0 + 0.5 * 0.4) - kTwoPi);
    EXPECT_EQ(s.orient_pitch_alt, 1.7 - (1.7 - 1.6) * 1.0 * 1.0 * kM);
    EXPECT_EQ(s.orient_roll_alt, 0.5 - 0.5 * 0.1);
    EXPECT_EQ(s.orient_yaw, 0.5);
    EXPECT_EQ(s.orient_pitch, 1.6);
    EXPECT_EQ(s.orient_roll, 0.3);
}

// Mode 0 belongs in the list because it has no law in the primary frame but must still be
// corrected in the alternate one.
INSTANTIATE_TEST_SUITE_P(Modes, AlternateCorrection,
                         ::testing::Values(ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023, 0));

// The first call takes the plain roll step, because 0.2 * 0.5 * 0.1 * kM = 0.0048 is below half
// the increment. The heading has an error of 4.0 but a zero increment, so it must not move at all.
TEST(AlternateCorrection, RollStepBelowHalfTheIncrementAndZeroIncrements) {
    TrackerState s = make_state(ORVO_MODE_222, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.euler_alt_frame = 1;
    s.status_bits = 7;
    s.gyro_rate_norm = 0.5;
    s.comp_gain = 0.1;
    s.orient_roll_alt = 0.5;
    s.acc_roll_alt = 0.3;
    s.gyro_roll_rate_alt = 0.1;  // step 0.0048 < 0.05
    s.orient_yaw_alt = 2.0;
    s.mag_heading_alt = -2.0;
    s.gyro_yaw_rate_alt = 0.0;
    Comp_Calc(&s);
    EXPECT_EQ(s.orient_roll_alt, 0.5 - (0.5 - 0.3) * 0.5 * 0.1 * kM);
    EXPECT_EQ(s.orient_yaw_alt, 2.0);

    s.status_bits = 7;
    s.gyro_roll_rate_alt = 0.0;
    // About 0.4952, still well off the reference of 0.3, so the second call has an error to remove
    // and only the zero increment holds the roll in place.
    const double before = s.orient_roll_alt;
    Comp_Calc(&s);
    EXPECT_TRUE(same_bits(s.orient_roll_alt, before));
}

// Integration off: exact copies of the references (or 0), without wrap.
TEST(DirectMode, CopiesTheReferencesOfTheLeadingFrame) {
    // None of these values has bit 4, so integration stays off. Bit 1 selects the heading
    // reference and bit 2 the pitch and roll references; bit 8 must change nothing, so 8 behaves
    // like 0 and 11 like 3.
    for (uint32_t options : {0u, 1u, 2u, 3u, 8u, 11u}) {
        for (uint8_t alt : {0, 1}) {
            TrackerState s = make_state(ORVO_MODE_511, options);
            s.euler_alt_frame = alt;
            s.status_bits = 7;
            // Distinct markers for the two frames: the leading frame must lose its marker even
            // when the result is 0, and the other frame must keep its own.
            s.orient_yaw = s.orient_pitch = s.orient_roll = 0.1;
            s.orient_yaw_alt = s.orient_pitch_alt = s.orient_roll_alt = 0.2;
            // Beyond pi, like -3.6 below, so that a wrap applied to the copies would show.
            s.mag_heading = 3.5;
            s.acc_pitch = -0.7;
            s.acc_roll = 1.9;
            s.mag_heading_alt = -3.6;
            s.acc_pitch_alt = 0.8;
            s.acc_roll_alt = -1.2;
            Comp_Calc(&s);
            const bool mag = options & 1, acc = options & 2;
            SCOPED_TRACE(testing::Message() << "options " << options << " alt " << int(alt));
            if (alt == 0) {
                EXPECT_EQ(s.orient_yaw, mag ? 3.5 : 0.0);
                EXPECT_EQ(s.orient_pitch, acc ? -0.7 : 0.0);
                EXPECT_EQ(s.orient_roll, acc ? 1.9 : 0.0);
                EXPECT_EQ(s.orient_yaw_alt, 0.2);
                EXPECT_EQ(s.orient_pitch_alt, 0.2);
                EXPECT_EQ(s.orient_roll_alt, 0.2);
            } else {
                EXPECT_EQ(s.orient_yaw_alt, mag ? -3.6 : 0.0);
                EXPECT_EQ(s.orient_pitch_alt, acc ? 0.8 : 0.0);
                EXPECT_EQ(s.orient_roll_alt, acc ? -1.2 : 0.0);
                EXPECT_EQ(s.orient_yaw, 0.1);
                EXPECT_EQ(s.orient_pitch, 0.1);
                EXPECT_EQ(s.orient_roll, 0.1);
            }
        }
    }
}

// The bits are set again from the options, never cleared; with the bits
// cleared on entry no angle is corrected.
TEST(StatusBits, AreSetFromTheOptionsAtTheEnd) {
    // The low three bits start clear and the upper five set. Options 5 must give 0xF8 | 1 = 0xF9
    // and options 2 must give 0xFE, which shows both that the bits are added and that the others
    // survive.
    for (uint32_t options = 0; options < 16; ++options) {
        TrackerState s = make_state(ORVO_MODE_511, options);
        s.status_bits = 0xF8;
        s.gyro_rate_norm = 1.0;
        s.comp_gain = 1.0;
        s.orient_yaw = 1.0;
        s.orient_pitch = 0.5;
        s.orient_roll = -0.5;
        // Nonzero increments, rate and gain, so that a correction made in spite of the clear bits
        // would visibly move the angles.
        s.gyro_yaw_rate = s.gyro_pitch_rate = s.gyro_roll_rate = 0.1;
        Comp_Calc(&s);
        const uint8_t expected = 0xF8 | ((options & 2) ? 6 : 0) | ((options & 1) ? 1 : 0);
        EXPECT_EQ(s.status_bits, expected) << options;
        // Without bit 4 the call overwrites the angles with references or 0, so only the
        // integrating options can show that they were left alone.
        if (options & 4) {
            EXPECT_EQ(s.orient_yaw, 1.0) << options;
            EXPECT_EQ(s.orient_pitch, 0.5) << options;
            EXPECT_EQ(s.orient_roll, -0.5) << options;
        }
    }
    // No option asks for any bit here, so a call that rebuilt the bits from scratch would return 0
    // and not 7.
    TrackerState s = make_state(ORVO_MODE_511, 0);
    s.status_bits = 7;
    Comp_Calc(&s);
    EXPECT_EQ(s.status_bits, 7);
}

// Three calls with different increments tell the two slots apart. For block 1 the increments are
// 0.101, 0.102 and 0.103, so the last must end in gyro_incr_prev and the middle one in
// gyro_incr_prev2.
TEST(IncrementHistory, KeepsTheLastTwoIncrementsAndTheSignValueInEveryConfiguration) {
    struct Config {
        int32_t mode;
        uint32_t options;
        uint8_t alt;
    };
    for (const Config& c :
         {Config{ORVO_MODE_222, 7, 0}, Config{ORVO_MODE_1023, 7, 1}, Config{0, 0, 0}, Config{ORVO_MODE_511, 3, 1}}) {
        TrackerState s = make_state(c.mode, c.options);
        s.euler_alt_frame = c.alt;
        // Only blocks 0 to 2 get a history; the marker 9.0 shows whether a call writes to blocks 3
        // to 5.
        for (int b = 3; b < 6; ++b) s.gyro_axis[b].gyro_incr_prev = s.gyro_axis[b].gyro_incr_prev2 = 9.0;
        for (int call = 1; call <= 3; ++call) {
            for (int b = 0; b < 3; ++b) {
                s.gyro_axis[b].gyro_incr = 0.001 * call + 0.1 * b;
                // The sign turns negative only on the third call, so a value kept from an earlier
                // call cannot pass.
                s.gyro_axis[b].gyro_sign_ref = call == 3 ? -1.0 - b : 0.5 + b;
            }
            Comp_Calc(&s);
        }
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(s.gyro_axis[b].gyro_incr_prev, 0.001 * 3 + 0.1 * b) << c.mode << " block " << b;
            EXPECT_EQ(s.gyro_axis[b].gyro_incr_prev2, 0.001 * 2 + 0.1 * b) << c.mode << " block " << b;
            EXPECT_EQ(s.gyro_axis[b].gyro_sign_ref_prev, -1.0 - b) << c.mode << " block " << b;
        }
        for (int b = 3; b < 6; ++b) {
            EXPECT_EQ(s.gyro_axis[b].gyro_incr_prev, 9.0);
            EXPECT_EQ(s.gyro_axis[b].gyro_incr_prev2, 9.0);
        }
    }
}

TEST(CompCalc, LeavesTheReservedAreasAlone) {
    TrackerState s = make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    // A nonzero fill pattern also reveals a write of zeros. The later assignments touch named
    // fields only, and the five calls let state carried from one call to the next take effect.
    orvo_test::fill_reserved(s, 0x5A);
    s.status_bits = 7;
    s.comp_rest_count = -10;
    s.comp_still_count = 10;
    s.comp_calib_request = 1;
    s.acc_z_avg = -1.1;
    for (int i = 0; i < 5; ++i) Comp_Calc(&s);
    EXPECT_TRUE(orvo_test::reserved_intact(s, 0x5A));
}

}  // namespace
