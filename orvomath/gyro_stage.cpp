// Gyro_Calc: Euler increments of both frames, integration of the leading
// frame, rate magnitude, stillness counters and rate histories.
#include <cmath>

#include "history.h"
#include "numeric.h"
#include "orvomath.h"

namespace {

using namespace orvo;

constexpr double kStillThreshold = 0.000872664625997164;  // 0.05 deg per sample
constexpr double kDeadbandUnit = 0.00013962634015954624;  // 0.008 deg
constexpr uint8_t kStillCeiling = 38;

// Clears the sign-change accumulators and applies the dead band; returns d.
double deadbanded_increment(GyroAxisBlock& b, double deadband) {
    double d = b.gyro_incr;
    if (!(b.gyro_sign_ref * b.gyro_sign_ref_prev > 0) && b.gyro_sign_ref_prev != 0) {
        b.gyro_accum[0] = 0;
        b.gyro_accum[1] = 0;
        b.gyro_accum[2] = 0;
    }
    const double m = abs_value((b.gyro_incr_prev2 + b.gyro_incr_prev + b.gyro_incr) * 0.3333333333333333);
    if (m <= deadband * kDeadbandUnit) d = 0;
    return d;
}

// NaN counts as still: it clears its bit and does not reset the counters.
bool moving(double rate) { return abs_value(rate) >= kStillThreshold; }

// Clears the bits of still axes and counts the frame's stillness.
// first/other: the index of this frame's and the other frame's roll counter.
void count_stillness(TrackerState& s, double yaw, double pitch, double roll, bool pitch_bit,
                     int first, int other) {
    if (!moving(yaw)) s.status_bits &= static_cast<uint8_t>(~ORVO_BIT_YAW);
    if (pitch_bit && !moving(pitch)) s.status_bits &= static_cast<uint8_t>(~ORVO_BIT_PITCH);
    if (!moving(roll)) s.status_bits &= static_cast<uint8_t>(~ORVO_BIT_ROLL);

    uint8_t* c = s.gyro_still_count;
    if (moving(yaw) || moving(pitch) || moving(roll)) {
        c[first] = c[first + 1] = c[first + 2] = 0;
        return;
    }
    if (c[first] == 0 && c[other] != 0) c[other] = c[other + 1] = c[other + 2] = 0;
    if (c[first] < kStillCeiling) {
        if (s.calc_options & ORVO_OPT_ACC) {
            ++c[first];
            ++c[first + 1];
        }
        if (s.calc_options & ORVO_OPT_MAG) ++c[first + 2];
    }
}

}  // namespace

extern "C" void ORVO_CALL Gyro_Calc(TrackerState* p) {
    TrackerState& s = *p;
    const double dx = deadbanded_increment(s.gyro_axis[0], s.gyro_deadband[0]);
    const double dy = deadbanded_increment(s.gyro_axis[1], s.gyro_deadband[1]);
    const double dz = deadbanded_increment(s.gyro_axis[2], s.gyro_deadband[2]);

    s.gyro_rate_norm = std::sqrt(dz * dz + dy * dy + dx * dx) * 125;

    const double phi = s.orient_roll;
    const double theta = s.orient_pitch;
    s.gyro_roll_rate = dx + std::tan(theta) * (std::sin(phi) * dy + std::cos(phi) * dz);
    if (s.mode_code == ORVO_MODE_222) {
        s.gyro_pitch_rate = 0;
        s.gyro_yaw_rate = dz / std::cos(theta) / std::cos(phi);
    } else {
        s.gyro_pitch_rate = std::cos(phi) * dy - std::sin(phi) * dz;
        s.gyro_yaw_rate = (std::sin(phi) / std::cos(theta)) * dy + (std::cos(phi) / std::cos(theta)) * dz;
    }

    const double phi2 = s.orient_roll_alt;
    const double theta2 = s.orient_pitch_alt;
    s.gyro_roll_rate_alt = dy + std::tan(theta2) * (std::sin(phi2) * dx - std::cos(phi2) * dz);
    s.gyro_pitch_rate_alt = std::cos(phi2) * dx + std::sin(phi2) * dz;
    s.gyro_yaw_rate_alt = (std::cos(phi2) / std::cos(theta2)) * dz - (std::sin(phi2) / std::cos(theta2)) * dx;

    const bool alt_modes = s.mode_code == ORVO_MODE_511 || s.mode_code == ORVO_MODE_1023;
    if (s.euler_alt_frame == 0) {
        s.orient_yaw += s.gyro_yaw_rate;
        s.orient_pitch += s.gyro_pitch_rate;
        s.orient_roll += s.gyro_roll_rate;
        const bool pitch_bit = s.mode_code == ORVO_MODE_223 || alt_modes;
        count_stillness(s, s.gyro_yaw_rate, s.gyro_pitch_rate, s.gyro_roll_rate, pitch_bit, 0, 3);
    } else {
        s.orient_yaw_alt += s.gyro_yaw_rate_alt;
        s.orient_pitch_alt += s.gyro_pitch_rate_alt;
        s.orient_roll_alt += s.gyro_roll_rate_alt;
        count_stillness(s, s.gyro_yaw_rate_alt, s.gyro_pitch_rate_alt, s.gyro_roll_rate_alt, true, 3, 0);
    }

    push_history(s.gyro_axis[0].gyro_rate_hist, s.gyro_roll_rate);
    push_history(s.gyro_axis[1].gyro_rate_hist, s.gyro_pitch_rate);
    push_history(s.gyro_axis[2].gyro_rate_hist, s.gyro_yaw_rate);
    s.gyro_roll_rate_avg = triangular_mean(s.gyro_axis[0].gyro_rate_hist);
    s.gyro_pitch_rate_avg = triangular_mean(s.gyro_axis[1].gyro_rate_hist);
    s.gyro_yaw_rate_avg = triangular_mean(s.gyro_axis[2].gyro_rate_hist);

    if (alt_modes) {
        push_history(s.gyro_axis[3].gyro_rate_hist, s.gyro_roll_rate_alt);
        push_history(s.gyro_axis[4].gyro_rate_hist, s.gyro_pitch_rate_alt);
        push_history(s.gyro_axis[5].gyro_rate_hist, s.gyro_yaw_rate_alt);
        s.gyro_roll_rate_alt_avg = triangular_mean(s.gyro_axis[3].gyro_rate_hist);
        s.gyro_pitch_rate_alt_avg = triangular_mean(s.gyro_axis[4].gyro_rate_hist);
        s.gyro_yaw_rate_alt_avg = triangular_mean(s.gyro_axis[5].gyro_rate_hist);
    }
}
