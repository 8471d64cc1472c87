// Gyro_Calc: Euler increments of both frames, integration of the leading
// frame, rate magnitude, stillness counters and rate histories.
#include <cmath>

#include "history.h"
#include "memo.h"
#include "numeric.h"
#include "orvomath.h"

namespace {

using namespace orvo;

constexpr double kStillThreshold = 0.000872664625997164;  // 0.05 deg per sample
constexpr double kDeadbandUnit = 0.00013962634015954624;  // 0.008 deg
// The limit is tested on the roll counter alone. Once that reaches 38, none of the frame's three
// counters grows until motion resets them.
constexpr uint8_t kStillCeiling = 38;

struct RollPitchTrig {
    double sin_roll, cos_roll, cos_pitch, tan_pitch;
};

// From the frame's shared caches.
RollPitchTrig roll_pitch_trig(FrameTrigMemo& m, double roll, double pitch) {
    RollPitchTrig t;
    const SinCos r = memo_sin_cos(m.roll, roll);
    t.sin_roll = r.sin;
    t.cos_roll = r.cos;
    memo_cos_tan(m.pitch, pitch, t.cos_pitch, t.tan_pitch);
    return t;
}

// Clears the sign-change accumulators and applies the dead band; returns d.
double deadbanded_increment(GyroAxisBlock& b, double deadband) {
    double d = b.gyro_incr;
    // The product is positive only while the sign reference keeps its sign, so a flip, a drop to
    // zero or a NaN clears the sums. A previous value of zero clears nothing.
    if (!(b.gyro_sign_ref * b.gyro_sign_ref_prev > 0) && b.gyro_sign_ref_prev != 0) {
        b.gyro_accum[0] = 0;
        b.gyro_accum[1] = 0;
        b.gyro_accum[2] = 0;
    }
    // The mean of the last three raw increments decides, but the current increment is what gets
    // returned. With a dead band of 1, increments of 0.03, 0 and -0.01 deg average 0.0067 deg,
    // below 0.008, and give 0. Comp_Calc shifts the two older values at the end of each sample.
    const double m = abs_value((b.gyro_incr_prev2 + b.gyro_incr_prev + b.gyro_incr) * 0.3333333333333333);
    if (m <= deadband * kDeadbandUnit) d = 0;
    return d;
}

// NaN counts as still: it clears its bit and does not reset the counters.
bool moving(double rate) { return abs_value(rate) >= kStillThreshold; }

// Clears the bits of still axes and counts the frame's stillness.
// first/other: the index of this frame's and the other frame's roll counter.
void count_stillness(TrackerState& s, double yaw, double pitch, double roll, bool pitch_bit, int first, int other) {
    // Comp_Calc corrects only axes whose bit is still set, then sets the bits of the enabled
    // sensors again, so clearing one here holds for this sample.
    if (!moving(yaw)) s.status_bits &= static_cast<uint8_t>(~ORVO_BIT_YAW);
    if (pitch_bit && !moving(pitch)) s.status_bits &= static_cast<uint8_t>(~ORVO_BIT_PITCH);
    if (!moving(roll)) s.status_bits &= static_cast<uint8_t>(~ORVO_BIT_ROLL);

    uint8_t* c = s.gyro_still_count;
    if (moving(yaw) || moving(pitch) || moving(roll)) {
        c[first] = c[first + 1] = c[first + 2] = 0;
        return;
    }
    // Counting starts afresh when the lead has changed: the first still sample of this frame drops
    // what the other frame had counted.
    if (c[first] == 0 && c[other] != 0) c[other] = c[other + 1] = c[other + 2] = 0;
    if (c[first] < kStillCeiling) {
        if (s.calc_options & ORVO_OPT_ACC) {
            ++c[first];
            ++c[first + 1];
        }
        if (s.calc_options & ORVO_OPT_MAG) ++c[first + 2];
    }
}

void store_rate_means(TrackerState& s, const double* mean) {
    s.gyro_roll_rate_avg = mean[0];
    s.gyro_pitch_rate_avg = mean[1];
    s.gyro_yaw_rate_avg = mean[2];
}

void store_alt_rate_means(TrackerState& s, const double* mean) {
    s.gyro_roll_rate_alt_avg = mean[0];
    s.gyro_pitch_rate_alt_avg = mean[1];
    s.gyro_yaw_rate_alt_avg = mean[2];
}

}  // namespace

// Must run before the other stages: Acc_Calc compares its slopes with the rate means formed here,
// and Comp_Calc scales and bounds its steps by the norm and the rates.
extern "C" void ORVO_CALL Gyro_Calc(TrackerState* p) {
    TrackerState& s = *p;
    const double dx = deadbanded_increment(s.gyro_axis[0], s.gyro_deadband[0]);
    const double dy = deadbanded_increment(s.gyro_axis[1], s.gyro_deadband[1]);
    const double dz = deadbanded_increment(s.gyro_axis[2], s.gyro_deadband[2]);

    // Comp_Calc multiplies its motion-scaled step by this norm, so with all three increments in
    // the dead band that correction is zero. An increment vector of length 0.008 gives 1.
    s.gyro_rate_norm = std::sqrt(dz * dz + dy * dy + dx * dx) * 125;

    // Each sine, cosine and tangent once; the rate equations use them several times.
    FrameTrig& trig = this_thread(frame_trig);
    // Taken before the integration below, so the rates belong to the angles at the start of the
    // sample.
    const RollPitchTrig a = roll_pitch_trig(trig.primary, s.orient_roll, s.orient_pitch);
    s.gyro_roll_rate = dx + a.tan_pitch * (a.sin_roll * dy + a.cos_roll * dz);
    if (s.mode_code == ORVO_MODE_222) {
        s.gyro_pitch_rate = 0;
        // This is the general yaw equation with dy eliminated by the zero pitch rate. At pitch 0
        // and roll 60 deg, dz = 0.01 gives 0.02.
        s.gyro_yaw_rate = dz / a.cos_pitch / a.cos_roll;
    } else {
        s.gyro_pitch_rate = a.cos_roll * dy - a.sin_roll * dz;
        s.gyro_yaw_rate = (a.sin_roll / a.cos_pitch) * dy + (a.cos_roll / a.cos_pitch) * dz;
    }

    // The alternate frame pitches about x and rolls about y, so dx and dy change places. Its rates
    // are computed even when it does not lead.
    const RollPitchTrig b = roll_pitch_trig(trig.alternate, s.orient_roll_alt, s.orient_pitch_alt);
    s.gyro_roll_rate_alt = dy + b.tan_pitch * (b.sin_roll * dx - b.cos_roll * dz);
    s.gyro_pitch_rate_alt = b.cos_roll * dx + b.sin_roll * dz;
    s.gyro_yaw_rate_alt = (b.cos_roll / b.cos_pitch) * dz - (b.sin_roll / b.cos_pitch) * dx;

    const bool two_frame_mode = ORVO_TWO_FRAME_MODE(s.mode_code);
    if (s.euler_alt_frame == 0) {
        // The increments are already angles per sample, so no time step enters. The sums may pass
        // pi here; Comp_Calc wraps them.
        s.orient_yaw += s.gyro_yaw_rate;
        s.orient_pitch += s.gyro_pitch_rate;
        s.orient_roll += s.gyro_roll_rate;
        // Mode 222 forces the pitch rate to 0, which would count as still and block the pitch
        // correction on every sample.
        const bool pitch_bit = s.mode_code == ORVO_MODE_223 || two_frame_mode;
        count_stillness(s, s.gyro_yaw_rate, s.gyro_pitch_rate, s.gyro_roll_rate, pitch_bit, 0, 3);
    } else {
        s.orient_yaw_alt += s.gyro_yaw_rate_alt;
        s.orient_pitch_alt += s.gyro_pitch_rate_alt;
        s.orient_roll_alt += s.gyro_roll_rate_alt;
        count_stillness(s, s.gyro_yaw_rate_alt, s.gyro_pitch_rate_alt, s.gyro_roll_rate_alt, true, 3, 0);
    }

    // Rate histories; the triangular means of all histories kept run side by side.
    push_history(s.gyro_axis[0].gyro_rate_hist, s.gyro_roll_rate);
    push_history(s.gyro_axis[1].gyro_rate_hist, s.gyro_pitch_rate);
    push_history(s.gyro_axis[2].gyro_rate_hist, s.gyro_yaw_rate);
    if (two_frame_mode) {
        push_history(s.gyro_axis[3].gyro_rate_hist, s.gyro_roll_rate_alt);
        push_history(s.gyro_axis[4].gyro_rate_hist, s.gyro_pitch_rate_alt);
        push_history(s.gyro_axis[5].gyro_rate_hist, s.gyro_yaw_rate_alt);
        double mean[6];
        triangular_means<6>({s.gyro_axis[0].gyro_rate_hist, s.gyro_axis[1].gyro_rate_hist,
                             s.gyro_axis[2].gyro_rate_hist, s.gyro_axis[3].gyro_rate_hist,
                             s.gyro_axis[4].gyro_rate_hist, s.gyro_axis[5].gyro_rate_hist},
                            mean);
        // The means come back in the order the histories were passed: roll, pitch, yaw of the
        // primary frame, then the same for the alternate.
        store_rate_means(s, mean);
        store_alt_rate_means(s, mean + 3);
    } else {
        double mean[3];
        triangular_means<3>({s.gyro_axis[0].gyro_rate_hist, s.gyro_axis[1].gyro_rate_hist,
                             s.gyro_axis[2].gyro_rate_hist},
                            mean);
        store_rate_means(s, mean);
    }
}
