// All_Calc_Orvo's guards: a sample with an input that is no number leaves
// the record as it was; a carried value that is no number is restored
// before the stages run, and the tracker comes back to where a fault-free
// twin is.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "orvomath.h"
#include "record_fields.h"
#include "lanes.h"
#include "sample_guard.h"
#include "test_support.h"
#include "window_counter.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kOneDeg = 0.017453292519943278;

// The device of examples/readme_loop.c (the configuration of make_state),
// resting level, every stage on.
TrackerState resting_device(int32_t mode) { return orvo_test::make_state(mode, ORVO_OPT_ALL); }

// The inputs live in the record itself, so they are rewritten before each call; a value spoiled
// for one sample would otherwise be fed again. The readings are those of a level device: gravity
// along z alone, and a field with no y part.
void rest_inputs(TrackerState& s) {
    for (int i = 0; i < 3; ++i) {
        s.gyro_axis[i].gyro_incr = 0.0;
        s.gyro_axis[i].gyro_sign_ref = 1.0;
    }
    s.acc_x = 0.0;
    s.acc_y = 0.0;
    s.acc_z = -1.0;
    s.acc_raw_z = -1.0;
    s.mag_x = 0.25;
    s.mag_y = 0.0;
    s.mag_z = 0.43;
}

// Compares bytes, not values: a NaN input left in place equals itself here, which == would deny,
// and a change from 0.0 to -0.0 or in reserved bytes is noticed.
bool record_equal(const TrackerState& a, const TrackerState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every caller input of a sample, by name.
struct Input {
    const char* name;
    // Null for the per-axis inputs, which are then found through axis and block_field; input()
    // decides by this pointer.
    double TrackerState::*field;
    int axis;  // gyro block for the per-axis inputs, else -1
    double GyroAxisBlock::*block_field;
};

// The thirteen doubles that rest_inputs writes. An input added there needs a row here to be
// covered by the test below.
const Input kInputs[] = {
    {"gyro_incr[0]", nullptr, 0, &GyroAxisBlock::gyro_incr},
    {"gyro_incr[1]", nullptr, 1, &GyroAxisBlock::gyro_incr},
    {"gyro_incr[2]", nullptr, 2, &GyroAxisBlock::gyro_incr},
    {"gyro_sign_ref[0]", nullptr, 0, &GyroAxisBlock::gyro_sign_ref},
    {"gyro_sign_ref[1]", nullptr, 1, &GyroAxisBlock::gyro_sign_ref},
    {"gyro_sign_ref[2]", nullptr, 2, &GyroAxisBlock::gyro_sign_ref},
    {"acc_x", &TrackerState::acc_x, -1, nullptr},
    {"acc_y", &TrackerState::acc_y, -1, nullptr},
    {"acc_z", &TrackerState::acc_z, -1, nullptr},
    {"acc_raw_z", &TrackerState::acc_raw_z, -1, nullptr},
    {"mag_x", &TrackerState::mag_x, -1, nullptr},
    {"mag_y", &TrackerState::mag_y, -1, nullptr},
    {"mag_z", &TrackerState::mag_z, -1, nullptr},
};

double& input(TrackerState& s, const Input& in) {
    return in.field ? s.*in.field : s.gyro_axis[in.axis].*in.block_field;
}

TEST(SampleGuard, AnInputThatIsNoNumberLeavesRecordAndWindowsAsTheyWere) {
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023, 0}) {
        for (const Input& in : kInputs) {
            // These modes overwrite mag_z before using it, so a bad value there is no bad sample;
            // the next test covers that case.
            if (ORVO_ARCSINE_MODE(mode) && in.field == &TrackerState::mag_z) continue;  // formed by Mz_Calc
            for (double bad : {kNaN, kInf, -kInf}) {
                orvo_test::reset_windows();
                TrackerState s = resting_device(mode);
                orvo_test::fill_reserved(s, 0x3C);
                for (int n = 0; n < 40; ++n) {
                    rest_inputs(s);
                    s.gyro_axis[n % 3].gyro_incr = 0.01;  // some motion, so the windows move
                    All_Calc_Orvo(&s);
                }
                rest_inputs(s);
                input(s, in) = bad;
                // Taken after the bad value is written: the guard must leave even that value where
                // it is, not replace it.
                const TrackerState before = s;
                // The windows are process-wide and not part of the record, so comparing the record
                // would not reveal that a skipped sample had moved them.
                const int32_t acc_w = orvo::acc_window, mag_w = orvo::mag_window;
                EXPECT_EQ(All_Calc_Orvo(&s), &s);
                EXPECT_TRUE(record_equal(s, before)) << "mode " << mode << " " << in.name << " = " << bad;
                EXPECT_EQ(orvo::acc_window, acc_w);
                EXPECT_EQ(orvo::mag_window, mag_w);
            }
        }
    }
}

// The NaN has to be gone from mag_z after the call, and the yaw formed with the help of the field
// has to be finite.
TEST(SampleGuard, ModesThatFormMagZThemselvesIgnoreTheCallersValue) {
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_223}) {
        orvo_test::reset_windows();
        TrackerState s = resting_device(mode);
        rest_inputs(s);
        s.mag_z = kNaN;
        All_Calc_Orvo(&s);
        EXPECT_TRUE(std::isfinite(s.mag_z)) << "mode " << mode;
        EXPECT_TRUE(std::isfinite(s.orient_yaw)) << "mode " << mode;
    }
}

// The guard belongs to All_Calc_Orvo. Calling a stage on its own bypasses it, so a NaN increment
// reaches the roll and a NaN acc_x the tilt pitch; callers of the single stages must check their
// inputs themselves.
TEST(SampleGuard, TheSingleExportsStillPassNaNOn) {
    TrackerState s = resting_device(ORVO_MODE_1023);
    rest_inputs(s);
    s.gyro_axis[0].gyro_incr = kNaN;
    Gyro_Calc(&s);
    EXPECT_TRUE(std::isnan(s.orient_roll));
    // A fresh record, since the NaN roll left by the first half would otherwise be carried into
    // the second.
    s = resting_device(ORVO_MODE_1023);
    rest_inputs(s);
    s.acc_x = kNaN;
    Acc_Calc(&s);
    EXPECT_TRUE(std::isnan(s.acc_pitch));
}

// A warm record of a device that has turned and come to rest.
TrackerState warm_record() {
    orvo_test::reset_windows();
    TrackerState s = resting_device(ORVO_MODE_1023);
    for (int n = 0; n < 200; ++n) {
        rest_inputs(s);
        // Each axis gets 20 of the 60 increments, 20 * 0.004 = 0.08 rad or about 4.6 degrees. The
        // remaining 140 samples are rest, enough for the still counts to pass 12, which a later
        // test asserts.
        if (n < 60) s.gyro_axis[n % 3].gyro_incr = 0.004;
        All_Calc_Orvo(&s);
    }
    return s;
}

// Just below every limit is sound, the limit itself is not; the same with
// the scalar kernels forced (the check has a 4-wide form).
TEST(SampleGuard, JustBelowTheLimitsIsSoundAndLeftAlone) {
    for (bool scalar : {false, true}) {
        SCOPED_TRACE(scalar ? "scalar kernels" : "kernels of this processor");
        // The setting belongs to no record and outlasts the loop, so it is switched back at the
        // end for the tests that follow.
        orvo::force_scalar_lanes(scalar);
        TrackerState s = warm_record();
        EXPECT_FALSE(orvo::carried_state_unsound(s));
        // The largest double below the limit, so the check is pinned to the exact bound and not to
        // some value near it.
        const double angle = std::nextafter(orvo::kAngleLimit, 0.0);
        s.orient_yaw = angle;
        s.orient_roll = -angle;
        s.handle_offset[1] = angle;
        s.acc_spare_hist[3] = -angle;
        s.mag_heading_alt = angle;
        s.gyro_axis[0].gyro_rate_hist[0] = angle;
        s.gyro_offset[0] = -std::nextafter(orvo::kOffsetLimit, 0.0);
        s.mag_field_strength = std::nextafter(orvo::kFieldLimit, 0.0);
        // The values without a limit may be any finite size; their sums overflow: no false alarm.
        s.gyro_axis[5].gyro_rate_hist[4] = 1e308;
        // Two neighbours of 1e308 add up to infinity, though each is finite. A check that tests
        // finiteness through a sum would reject this sound record.
        s.gyro_axis[5].gyro_rate_hist[5] = 1e308;
        s.acc_x_hist[2] = -1e308;
        s.gyro_axis[1].gyro_incr_prev = 1e308;
        s.acc_scale_z = 1e308;
        EXPECT_FALSE(orvo::carried_state_unsound(s));
        const TrackerState before = s;
        // Restoring a sound record must not change a byte, or ordinary samples would lose filter
        // state.
        orvo::restore_sound_state(s);
        EXPECT_TRUE(record_equal(s, before));
        // At a limit, wherever the value lies in its run.
        for (double* at : {&s.orient_yaw, &s.orient_roll_alt, &s.handle_band_lo[5], &s.acc_roll_hist[0],
                           &s.mag_heading_alt_hist[27], &s.acc_pitch_alt, &s.orient_pitch}) {
            // The pointers aim into s, so the record is assigned over in place and they stay
            // valid. Starting from the sound copy each time means one value alone has to raise the
            // alarm.
            s = before;
            *at = -orvo::kAngleLimit;
            EXPECT_TRUE(orvo::carried_state_unsound(s)) << at - &s.orient_yaw;
        }
        s = before;
        s.gyro_offset[2] = orvo::kOffsetLimit;
        EXPECT_TRUE(orvo::carried_state_unsound(s));
        s = before;
        s.mag_field_strength = -orvo::kFieldLimit;
        EXPECT_TRUE(orvo::carried_state_unsound(s));
        s = before;
        // The earlier increments have no size limit, as the 1e308 above shows, but infinity is
        // still unsound.
        s.gyro_axis[2].gyro_incr_prev2 = kInf;
        EXPECT_TRUE(orvo::carried_state_unsound(s));
    }
    orvo::force_scalar_lanes(false);
}

TEST(SampleGuard, EachCarriedValueThatIsNoNumberIsRestored) {
    // Plain function pointers are enough since the lambdas capture nothing; check gets the record
    // before the damage as well, to tell what was restored from what was kept.
    struct Case {
        const char* name;
        void (*spoil)(TrackerState&);
        void (*check)(const TrackerState& restored, const TrackerState& warm);
    };
    const Case cases[] = {
        {"orient_pitch", [](TrackerState& s) { s.orient_pitch = kNaN; },
         [](const TrackerState& r, const TrackerState& w) {
             // One bad angle discards the whole orientation of both frames, not just that angle.
             // All are seeded again from the tilt and heading means, and the dead band starts
             // afresh because its bands belonged to the old angles.
             EXPECT_EQ(r.orient_roll, w.acc_roll_avg);
             EXPECT_EQ(r.orient_pitch, w.acc_pitch_avg);
             EXPECT_EQ(r.orient_yaw, w.mag_heading_avg);
             EXPECT_EQ(r.orient_roll_alt, w.acc_roll_alt_avg);
             EXPECT_EQ(r.orient_yaw_alt, w.mag_heading_alt_avg);
             for (int i = 0; i < 6; ++i) EXPECT_EQ(r.gyro_still_count[i], 0);
             EXPECT_EQ(r.handle_band_hi[0], 0.0);
         }},
        {"orient_yaw_alt, heading not in use",
         [](TrackerState& s) {
             s.orient_yaw_alt = -kInf;
             s.calc_options = ORVO_OPT_ACC | ORVO_OPT_GYRO;
         },
         [](const TrackerState& r, const TrackerState& w) {
             // Without ORVO_OPT_MAG the heading mean is not used as a seed; both yaws start at 0,
             // while the pitch still comes from gravity.
             EXPECT_EQ(r.orient_yaw, 0.0);
             EXPECT_EQ(r.orient_yaw_alt, 0.0);
             EXPECT_EQ(r.orient_pitch, w.acc_pitch_avg);
         }},
        {"orientation with the means no number too",
         [](TrackerState& s) {
             s.orient_roll = kNaN;
             s.acc_roll_avg = kNaN;
         },
         [](const TrackerState& r, const TrackerState& w) {
             // A mean that is itself no number cannot serve as a seed, so that angle falls back to
             // 0; the sound pitch mean is still used.
             EXPECT_EQ(r.orient_roll, 0.0);
             EXPECT_EQ(r.orient_pitch, w.acc_pitch_avg);
         }},
        {"handle_band_lo", [](TrackerState& s) { s.handle_band_lo[4] = kNaN; },
         [](const TrackerState& r, const TrackerState& w) {
             EXPECT_EQ(r.orient_roll, w.orient_roll);  // orientation kept
             // Element 4 was spoiled, yet element 0 is reset too: the dead band is dropped as a
             // whole, while the orientation stays.
             EXPECT_EQ(r.handle_offset[0], 0.0);
             EXPECT_EQ(r.gyro_still_count[0], 0);
         }},
        {"gyro_rate_hist", [](TrackerState& s) { s.gyro_axis[4].gyro_rate_hist[27] = kInf; },
         [](const TrackerState& r, const TrackerState& w) {
             // A single bad element empties the whole history of that axis; the neighbouring axis
             // keeps its own.
             for (double v : r.gyro_axis[4].gyro_rate_hist) EXPECT_EQ(v, 0.0);
             EXPECT_EQ(r.gyro_axis[3].gyro_rate_hist[0], w.gyro_axis[3].gyro_rate_hist[0]);
             EXPECT_EQ(r.orient_roll, w.orient_roll);
         }},
        {"mag_heading_alt_hist", [](TrackerState& s) { s.mag_heading_alt_hist[0] = kNaN; },
         [](const TrackerState& r, const TrackerState&) {
             for (double v : r.mag_heading_alt_hist) EXPECT_EQ(v, 0.0);
         }},
        {"acc_z_hist", [](TrackerState& s) { s.acc_z_hist[9] = kNaN; },
         [](const TrackerState& r, const TrackerState&) {
             for (double v : r.acc_z_hist) EXPECT_EQ(v, 0.0);
         }},
        {"previous increments",
         [](TrackerState& s) {
             s.gyro_axis[0].gyro_incr_prev = kNaN;
             s.gyro_axis[1].gyro_incr_prev2 = kInf;
             s.gyro_axis[2].gyro_sign_ref_prev = kNaN;
         },
         [](const TrackerState& r, const TrackerState&) {
             EXPECT_EQ(r.gyro_axis[0].gyro_incr_prev, 0.0);
             EXPECT_EQ(r.gyro_axis[1].gyro_incr_prev2, 0.0);
             EXPECT_EQ(r.gyro_axis[2].gyro_sign_ref_prev, 0.0);
         }},
        {"gyro_offset", [](TrackerState& s) { s.gyro_offset[2] = kNaN; },
         [](const TrackerState& r, const TrackerState& w) {
             // Offsets are restored one by one. The other axes keep what they have learned, which
             // takes many resting samples to win back.
             EXPECT_EQ(r.gyro_offset[2], 2.0);  // the converter's mid-scale
             EXPECT_EQ(r.gyro_offset[0], w.gyro_offset[0]);
         }},
        {"acc_scale_z and mag_field_strength",
         [](TrackerState& s) {
             s.acc_scale_z = kInf;
             s.mag_field_strength = kNaN;
         },
         [](const TrackerState& r, const TrackerState&) {
             // The scale goes back to 1, not 0, which as a factor would wipe out the reading.
             EXPECT_EQ(r.acc_scale_z, 1.0);
             EXPECT_EQ(r.mag_field_strength, 0.0);
         }},
        {"tilt and heading results",
         [](TrackerState& s) {
             s.acc_roll = kNaN;
             s.mag_heading_alt = kInf;
         },
         [](const TrackerState& r, const TrackerState& w) {
             EXPECT_EQ(r.acc_roll, 0.0);
             EXPECT_EQ(r.mag_heading_alt, 0.0);
             // Instantaneous results are cleared individually, so the sound pitch next to the bad
             // roll is untouched.
             EXPECT_EQ(r.acc_pitch, w.acc_pitch);
         }},
        // Finite values beyond their limits count as no number.
        {"orient_yaw = 1e6", [](TrackerState& s) { s.orient_yaw = 1e6; },
         [](const TrackerState& r, const TrackerState& w) {
             EXPECT_EQ(r.orient_yaw, w.mag_heading_avg);
             EXPECT_EQ(r.orient_pitch, w.acc_pitch_avg);
         }},
        {"handle_offset = 1e308", [](TrackerState& s) { s.handle_offset[0] = 1e308; },
         [](const TrackerState& r, const TrackerState& w) {
             EXPECT_EQ(r.orient_roll, w.orient_roll);
             EXPECT_EQ(r.handle_offset[0], 0.0);
             EXPECT_EQ(r.gyro_still_count[0], 0);
         }},
        {"gyro_offset = -2e6", [](TrackerState& s) { s.gyro_offset[1] = -2e6; },
         [](const TrackerState& r, const TrackerState&) { EXPECT_EQ(r.gyro_offset[1], 2.0); }},
        {"mag_field_strength = 1e308", [](TrackerState& s) { s.mag_field_strength = 1e308; },
         [](const TrackerState& r, const TrackerState&) { EXPECT_EQ(r.mag_field_strength, 0.0); }},
        {"acc_pitch_hist holding 1e308", [](TrackerState& s) { s.acc_pitch_hist[3] = 1e308; },
         [](const TrackerState& r, const TrackerState& w) {
             for (double v : r.acc_pitch_hist) EXPECT_EQ(v, 0.0);
             EXPECT_EQ(r.acc_roll_hist[3], w.acc_roll_hist[3]);
         }},
        {"acc_roll_alt = -20", [](TrackerState& s) { s.acc_roll_alt = -20; },
         [](const TrackerState& r, const TrackerState&) { EXPECT_EQ(r.acc_roll_alt, 0.0); }},
    };
    const TrackerState warm = warm_record();
    // If the still counts were 0 already, the checks that a restore sets them to 0 would pass
    // without proving anything.
    ASSERT_GT(warm.gyro_still_count[0], 12);  // the dead band has captured
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerState s = warm;
        c.spoil(s);
        EXPECT_TRUE(orvo::carried_state_unsound(s));
        orvo::restore_sound_state(s);
        // The restore has to finish in one pass; a record still unsound afterwards would carry bad
        // values into the stages.
        EXPECT_FALSE(orvo::carried_state_unsound(s));
        c.check(s, warm);
    }
}

// Fault-free twin against a record that meets a fault: the faulty record
// runs the same resting samples, with `fault` applied before each call from
// sample kFaultAt on while `active` says so; afterwards, good samples only.
struct Fault {
    const char* name;
    int32_t mode;
    // Spoils the sample (inputs or record) about to be run; call counts from 0.
    void (*spoil)(TrackerState&, int call);
    // Whether the fault lasts into this call (call counts from 0).
    bool (*active)(const TrackerState&, int call);
    // Doubles as the expected kind of handling: kRestored means that a restore must have been
    // seen, kSkipped that none was.
    int recover_within;  // samples after the last faulty one
};

// Skipped samples leave the record as it was: the twin never gets 1 degree
// away. Restored ones are re-seeded from the gravity and compass means of
// the resting device, which lie within 1 degree of the twin at once; the
// bound leaves a few samples to spare.
constexpr int kSkipped = 0;
// Also the largest allowed index, counted from 1 after the last faulty sample, at which the angles
// may still be more than 1 degree off.
constexpr int kRestored = 5;

constexpr int kFaultAt = 300;  // after 2.4 s of rest: counters, windows, dead band settled
// Upper bound for faults that end on a condition. It also sizes the twin's run, so that twin[n]
// exists however long the fault lasts.
constexpr int kFaultLimit = 1000;
constexpr int kAfter = 1200;

// active is asked after the call counter has gone up, so it sees 1 after the first faulty sample
// and the fault ends there. In the same way call < 50 gives exactly 50 faulty samples.
bool once(const TrackerState&, int call) { return call == 0; }
// Keeps the fault going while the three primary angles are finite. Reaching kFaultLimit ends it as
// well, and the test then fails on its ASSERT_LT.
bool until_not_finite(const TrackerState& s, int call) {
    return call < kFaultLimit && std::isfinite(s.orient_roll) && std::isfinite(s.orient_pitch) &&
           std::isfinite(s.orient_yaw);
}

// NaN and infinite inputs are skipped and leave no trace. The huge but finite increments pass that
// guard and spoil the carried values instead, so those rows expect a restore, as do the rows that
// write into the record directly.
const Fault kFaults[] = {
    {"NaN gyro_incr[0]", ORVO_MODE_1023, [](TrackerState& s, int) { s.gyro_axis[0].gyro_incr = kNaN; }, once, kSkipped},
    {"NaN gyro_incr[1]", ORVO_MODE_1023, [](TrackerState& s, int) { s.gyro_axis[1].gyro_incr = kNaN; }, once, kSkipped},
    {"NaN gyro_incr[2]", ORVO_MODE_1023, [](TrackerState& s, int) { s.gyro_axis[2].gyro_incr = kNaN; }, once, kSkipped},
    {"NaN gyro_sign_ref[0]", ORVO_MODE_1023, [](TrackerState& s, int) { s.gyro_axis[0].gyro_sign_ref = kNaN; }, once,
     kSkipped},
    {"NaN acc_x", ORVO_MODE_1023, [](TrackerState& s, int) { s.acc_x = kNaN; }, once, kSkipped},
    {"NaN acc_y", ORVO_MODE_1023, [](TrackerState& s, int) { s.acc_y = kNaN; }, once, kSkipped},
    {"NaN acc_z", ORVO_MODE_1023, [](TrackerState& s, int) { s.acc_z = kNaN; }, once, kSkipped},
    {"NaN acc_raw_z", ORVO_MODE_1023, [](TrackerState& s, int) { s.acc_raw_z = kNaN; }, once, kSkipped},
    {"NaN mag_x", ORVO_MODE_1023, [](TrackerState& s, int) { s.mag_x = kNaN; }, once, kSkipped},
    {"NaN mag_y", ORVO_MODE_1023, [](TrackerState& s, int) { s.mag_y = kNaN; }, once, kSkipped},
    {"NaN mag_z", ORVO_MODE_1023, [](TrackerState& s, int) { s.mag_z = kNaN; }, once, kSkipped},
    {"infinite acc_x for 50 samples", ORVO_MODE_1023, [](TrackerState& s, int) { s.acc_x = kInf; },
     [](const TrackerState&, int call) { return call < 50; }, kSkipped},
    {"NaN acc_x, mode 222", ORVO_MODE_222, [](TrackerState& s, int) { s.acc_x = kNaN; }, once, kSkipped},
    {"NaN gyro_incr[0], mode 223", ORVO_MODE_223, [](TrackerState& s, int) { s.gyro_axis[0].gyro_incr = kNaN; }, once,
     kSkipped},
    {"increment of 1e300", ORVO_MODE_1023, [](TrackerState& s, int) { s.gyro_axis[0].gyro_incr = 1e300; }, once,
     kRestored},
    {"1e200 rad per sample held until overflow", ORVO_MODE_1023,
     [](TrackerState& s, int) { s.gyro_axis[0].gyro_incr = 1e200; }, until_not_finite, kRestored},
    {"caller writes orient_yaw = NaN", ORVO_MODE_1023, [](TrackerState& s, int) { s.orient_yaw = kNaN; }, once,
     kRestored},
    {"caller writes orient_pitch_alt = inf", ORVO_MODE_1023, [](TrackerState& s, int) { s.orient_pitch_alt = kInf; },
     once, kRestored},
    {"caller writes NaN into a tilt history", ORVO_MODE_1023, [](TrackerState& s, int) { s.acc_roll_hist[17] = kNaN; },
     once, kRestored},
    {"caller writes NaN into a dead-band offset", ORVO_MODE_1023,
     [](TrackerState& s, int) { s.handle_offset[2] = kNaN; }, once, kRestored},
    {"caller writes NaN into gyro_offset", ORVO_MODE_1023, [](TrackerState& s, int) { s.gyro_offset[1] = kNaN; }, once,
     kRestored},
    // Finite values no sound run reaches: restored as if they were no number.
    {"orient_yaw = 1e6", ORVO_MODE_1023, [](TrackerState& s, int) { s.orient_yaw = 1e6; }, once, kRestored},
    {"orient_yaw = 1e308", ORVO_MODE_1023, [](TrackerState& s, int) { s.orient_yaw = 1e308; }, once, kRestored},
    {"handle_offset = 1e308", ORVO_MODE_1023, [](TrackerState& s, int) { s.handle_offset[2] = 1e308; }, once,
     kRestored},
    {"orient_pitch = 1e308", ORVO_MODE_1023, [](TrackerState& s, int) { s.orient_pitch = 1e308; }, once, kRestored},
    {"orient_roll = 1e308, mode 222", ORVO_MODE_222, [](TrackerState& s, int) { s.orient_roll = 1e308; }, once,
     kRestored},
    {"orient_pitch = 1e308, mode 222", ORVO_MODE_222, [](TrackerState& s, int) { s.orient_pitch = 1e308; }, once,
     kRestored},
    {"mag_field_strength = 1e308, mode 222", ORVO_MODE_222, [](TrackerState& s, int) { s.mag_field_strength = 1e308; },
     once, kRestored},
    {"gyro_offset = 1e300", ORVO_MODE_1023, [](TrackerState& s, int) { s.gyro_offset[0] = 1e300; }, once, kRestored},
};

// Takes the short way round the circle: 3.1 and -3.1 differ by 6.2, which the remainder turns into
// about 0.083.
double angle_error(double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)); }

double orientation_error(const TrackerState& a, const TrackerState& b) {
    return std::fmax(angle_error(a.orient_roll, b.orient_roll),
                     std::fmax(angle_error(a.orient_pitch, b.orient_pitch), angle_error(a.orient_yaw, b.orient_yaw)));
}

TEST(SampleGuard, EveryFaultIsFollowedByTheFaultFreeTwinWithinOneDegree) {
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        // The twin first, so that the process-wide windows follow one record at a time.
        std::vector<TrackerState> twin;
        // The windows are process-wide, so they are reset before each of the two runs; otherwise
        // the second would begin with the window lengths that the first had reached.
        orvo_test::reset_windows();
        TrackerState t = resting_device(f.mode);
        for (int n = 0; n < kFaultAt + kFaultLimit + kAfter; ++n) {
            rest_inputs(t);
            All_Calc_Orvo(&t);
            // twin[k] is the record after k + 1 samples, the same state that the faulty record has
            // after running its sample n = k.
            twin.push_back(t);
        }

        orvo_test::reset_windows();
        TrackerState s = resting_device(f.mode);
        int n = 0;
        for (; n < kFaultAt; ++n) {
            rest_inputs(s);
            All_Calc_Orvo(&s);
        }
        int call = 0;
        bool restored = false;  // whether a call met carried values that are no number
        do {
            // Good inputs first, then the fault on top, so that just the intended value is bad.
            rest_inputs(s);
            f.spoil(s, call);
            // Looked at before the call, because All_Calc_Orvo restores the record and the
            // evidence would be gone afterwards.
            restored = restored || orvo::carried_state_unsound(s);
            All_Calc_Orvo(&s);
            // Faulty samples count as time too: the twin ran a resting sample for each of them, so
            // the indices stay aligned.
            ++n;
            ++call;
        } while (f.active(s, call));
        ASSERT_LT(call, kFaultLimit) << "the fault did not end";
        const int last_fault = n;

        int last_off = -1;  // last sample at which the records were more than 1 degree apart
        for (; n < kFaultAt + kFaultLimit + kAfter; ++n) {
            rest_inputs(s);
            // Needed here as well as in the loop above: after a single increment of 1e300 the
            // record was sound before the faulty call, and the damage is first seen at the start
            // of the next one.
            restored = restored || orvo::carried_state_unsound(s);
            All_Calc_Orvo(&s);
            const double e = orientation_error(s, twin[n]);
            // Written as a negated <= so that a NaN error counts as off, which e > kOneDeg would
            // miss. The first good sample gives 1; a run that never strays keeps -1 and so passes
            // the bound of 0 for skipped samples.
            if (!(e <= kOneDeg)) last_off = n + 1 - last_fault;
        }
        EXPECT_LE(last_off, f.recover_within) << "still " << orientation_error(s, twin.back()) / kOneDeg
                                              << " deg off at the end; faulty samples: " << call;
        // Each angle is checked by itself because fmax drops a NaN argument when the other one is
        // a number.
        EXPECT_TRUE(std::isfinite(s.orient_roll) && std::isfinite(s.orient_pitch) && std::isfinite(s.orient_yaw));
        // Ties the outcome to the path taken: a skipped sample must not have needed a restore, and
        // a fault listed as restored must really have spoiled the carried values.
        EXPECT_EQ(restored, f.recover_within == kRestored)
            << "skipped samples touch nothing; the others need a restore";
    }
}

// The caller's side as the header describes it: increments formed from the
// record's current gyro_offset and the converter's readings (offset units).
constexpr double kZeroLevel[3] = {2.012, 1.991, 2.015};

// The compass reads heading psi (level, field along x at psi = 0).
void caller_sample(TrackerState& s, const double (&reading)[3], double psi = 0) {
    for (int i = 0; i < 3; ++i) {
        GyroAxisBlock& b = s.gyro_axis[i];
        // The inverse of the learning step: an increment d corresponds to sensitivity * d *
        // 22.5/pi in offset units. When the offset equals the reading of the resting device the
        // increment is 0, which is where learning settles. A NaN offset makes the increment NaN
        // too.
        b.gyro_incr = (s.gyro_offset[i] - reading[i]) * 3.14159265358979 / (22.5 * s.gyro_sensitivity[i]);
        b.gyro_sign_ref = b.gyro_incr;
    }
    s.acc_x = 0.0;
    s.acc_y = 0.0;
    s.acc_z = -1.0;
    s.acc_raw_z = -1.0;
    s.mag_x = 0.25 * std::cos(psi);
    // The field turns against the head: with a positive psi its y part becomes negative, while its
    // strength stays 0.25 in the level plane.
    s.mag_y = -0.25 * std::sin(psi);
    s.mag_z = 0.43;
}

// A device at rest, a fault in the readings or the record, rest again, then
// a turn of 90 degrees about z at 45 degrees per second, then rest.
struct OffsetFault {
    const char* name;
    // May change the record, the reading or both; it runs before the increments are formed, so
    // they already contain the damage.
    void (*spoil)(TrackerState&, double (&reading)[3], int call);  // calls 0..19 of the fault
};

const OffsetFault kOffsetFaults[] = {
    {"caller writes NaN into gyro_offset",
     [](TrackerState& s, double (&)[3], int call) {
         // Written once, on the first of the 20 calls. Later increments are formed from whatever
         // the record holds by then, so they show whether the offset came back.
         if (call == 0) s.gyro_offset[1] = kNaN;
     }},
    {"caller writes infinity into gyro_offset",
     [](TrackerState& s, double (&)[3], int call) {
         if (call == 0) s.gyro_offset[2] = -kInf;
     }},
    {"a huge reading held at rest (the offset overflows)",
     [](TrackerState&, double (&reading)[3], int) { reading[0] = -1e300; }},
};

struct OffsetRun {
    double offset[3];
    double yaw_turned;  // orient_yaw after the turn minus before it
};

// With a null fault this is the twin: the same samples and the same calls, with nothing spoiled.
OffsetRun run_offset_fault(const OffsetFault* fault) {
    orvo_test::reset_windows();
    TrackerState s = resting_device(ORVO_MODE_1023);
    double reading[3];
    double psi = 0;
    // Captures psi by reference, so the rest after the turn holds the new heading instead of
    // swinging the compass back to 0.
    auto rest = [&](int n) {
        for (int k = 0; k < n; ++k) {
            std::memcpy(reading, kZeroLevel, sizeof reading);
            caller_sample(s, reading, psi);
            All_Calc_Orvo(&s);
        }
    };
    rest(300);
    for (int call = 0; call < 20; ++call) {
        // Reloaded on each call, because spoil may have overwritten the readings and the damage
        // must not outlast the 20 calls.
        std::memcpy(reading, kZeroLevel, sizeof reading);
        if (fault) fault->spoil(s, reading, call);
        caller_sample(s, reading);
        All_Calc_Orvo(&s);
    }
    // 1000 samples, 8 s at 125 per second, in which a restored offset has to learn the zero level
    // again before the turn puts it to use.
    rest(1000);
    const double yaw_before = s.orient_yaw;
    for (int k = 0; k < 250; ++k) {
        std::memcpy(reading, kZeroLevel, sizeof reading);
        // The sensitivity cancels out: the increment becomes 0.045 * pi / 22.5 = 0.00628 rad,
        // which is 0.36 degrees, the same step that psi takes below. Gyroscope and compass so
        // describe one motion, 250 * 0.36 = 90 degrees in all.
        reading[2] -= s.gyro_sensitivity[2] / 1000.0 * 45.0;  // 45 deg/s about z
        psi += 45.0 / 125 * kOneDeg;
        caller_sample(s, reading, psi);
        All_Calc_Orvo(&s);
    }
    rest(100);
    OffsetRun r;
    std::memcpy(r.offset, s.gyro_offset, sizeof r.offset);
    // Wrapped, because the yaw may cross pi during the turn and the plain difference would then be
    // off by a full circle.
    r.yaw_turned = std::remainder(s.orient_yaw - yaw_before, 2 * M_PI);
    return r;
}

// A NaN offset makes the caller's next increment NaN, and a sample with such an input is skipped.
// If skipping also left the offset unrestored, the following increments would be NaN as well and
// the tracker would never run again. So the offset must be repaired even on a call whose sample is
// discarded.
TEST(SampleGuard, AnUnsoundGyroOffsetRecoversWhileTheIncrementsFormedFromItAreNoNumber) {
    const OffsetRun twin = run_offset_fault(nullptr);
    // Makes sure that the twin itself turned by a quarter circle; agreeing with a twin that stood
    // still would prove nothing.
    ASSERT_NEAR(std::fabs(twin.yaw_turned), M_PI / 2, 2 * kOneDeg);
    for (const OffsetFault& f : kOffsetFaults) {
        SCOPED_TRACE(f.name);
        const OffsetRun r = run_offset_fault(&f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.offset[i], twin.offset[i], 1e-3) << "axis " << i;
        EXPECT_NEAR(r.yaw_turned, twin.yaw_turned, kOneDeg) << "the tracker follows the turn";
    }
}

// Every history the record carries, of either frame and the spare ones,
// whatever the mode: an unsound element empties it (or has left it) by the
// end of the next call.
TEST(SampleGuard, EveryHistoryInEveryModeIsCoveredByTheRestore) {
    struct History {
        std::string name;
        size_t offset;
        int length;
        // Angle histories are held to kAngleLimit; rates and accelerometer readings merely have to
        // be finite.
        bool angle;
    };
    std::vector<History> histories;
    orvo_testkit::for_each_field([&](const char* name, int block, size_t offset, size_t size, orvo_testkit::FieldKind,
                                     double) {
        const std::string n = name;
        // The length test comes first: for a shorter name n.size() - 5 would wrap round to a huge
        // position and compare would throw.
        if (n.size() < 5 || n.compare(n.size() - 5, 5, "_hist") != 0) return;
        // rfind with position 0 is a starts-with test. It takes out the three accelerometer
        // histories but leaves acc_spare_hist and the tilt histories among the angles.
        const bool angle =
            n != "gyro_rate_hist" && n.rfind("acc_x", 0) != 0 && n.rfind("acc_y", 0) != 0 && n.rfind("acc_z", 0) != 0;
        histories.push_back({block < 0 ? n : n + "[" + std::to_string(block) + "]", offset,
                             static_cast<int>(size / sizeof(double)), angle});
    });
    // Pins the number of histories found, so that a renamed field or a filter that no longer
    // matches fails here instead of silently shrinking the test.
    ASSERT_EQ(histories.size(), 6u + 8u + 3u);
    for (bool scalar : {false, true})
        for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023, 0}) {
            // Set before the warm-up, so the histories are filled by the same kernels that later
            // check them.
            orvo::force_scalar_lanes(scalar);
            orvo_test::reset_windows();
            TrackerState warm = resting_device(mode);
            for (int n = 0; n < 60; ++n) {
                rest_inputs(warm);
                All_Calc_Orvo(&warm);
            }
            for (const History& h : histories) {
                for (double bad : {kNaN, -kInf, 1e308}) {
                    // 1e308 is no fault in a rate or a reading, so for those histories just NaN
                    // and infinity are tried.
                    if (bad == 1e308 && !h.angle) continue;  // rates and readings may be any finite size
                    SCOPED_TRACE(testing::Message() << (scalar ? "scalar kernels, " : "") << "mode " << mode << " "
                                                    << h.name << " = " << bad);
                    TrackerState s = warm;
                    double* e = reinterpret_cast<double*>(reinterpret_cast<unsigned char*>(&s) + h.offset);
                    // An element inside the history, not at an end: for a length of 28 it is
                    // number 21. A check that looked at the first or last elements alone would
                    // miss it.
                    e[h.length * 3 / 4] = bad;
                    rest_inputs(s);
                    All_Calc_Orvo(&s);
                    for (int j = 0; j < h.length; ++j) {
                        // NaN fails this comparison and so does infinity, while DBL_MAX lets
                        // through any finite value.
                        EXPECT_TRUE(std::fabs(e[j]) <= (h.angle ? orvo::kAngleLimit : DBL_MAX)) << "element " << j;
                    }
                    // Looks at the whole record, since a bad element could have spread into means
                    // or angles even after leaving its history.
                    EXPECT_FALSE(orvo::carried_state_unsound(s));
                }
            }
        }
    orvo::force_scalar_lanes(false);
}

}  // namespace
