// Comp_Calc: drift correction of the leading frame toward gravity tilt and
// magnetic heading, turn-over, direct mode, rest learning, correction bits
// and the short increment history.
#include "numeric.h"
#include "orvomath.h"
#include "rest_learning.h"

namespace {

using namespace orvo;

constexpr double kSeventyDeg = 1.2217304763960295;
constexpr double kMotionFactor = 0.47746482927568656;  // 1.5 / pi

enum class Bound { none, shorter_arc, by_sign };

// Fixed gain: removes the fraction k (halved when asked) of the raw error;
// a NaN angle, reference or gain gives NaN.
double fixed_gain(double angle, double reference, double k, bool halved) {
    double step = (angle - reference) * k;
    if (halved) step = step * 0.5;
    return angle - step;
}

// Motion-scaled: step e*w*k*(1.5/pi); bounded variants move at most half of
// the angle's own increment delta per call. Unbounded, a NaN anywhere gives
// NaN; bounded, see the NaN paths below.
double motion_scaled(double angle, double reference, double w, double k, Bound bound, double delta) {
    const double e = angle - reference;
    const double step = e * w * k * kMotionFactor;
    if (bound == Bound::none) return angle - step;
    if (delta == 0) return angle;
    // A NaN ratio is not below 0.5: the bounded step is taken.
    const double r = abs_value(step / delta);
    if (r < 0.5) return angle - step;
    const double h = 0.5 * abs_value(delta);
    // A NaN error is neither up nor down, neither near nor far.
    const bool up = e > 0;
    const bool down = e <= 0;
    if (bound == Bound::by_sign) {
        if (up) return angle - h;
        if (down) return angle + h;
        return angle;  // NaN error: the angle stays
    }
    const bool near = abs_value(e) <= kPi;
    const bool far = abs_value(e) > kPi;
    if ((up && near) || (down && far)) return angle - h;
    if ((up && far) || (down && near)) return angle + h;
    return angle;  // NaN error: the angle stays
}

bool has_bit(const TrackerState& s, unsigned bit) { return (s.status_bits & bit) != 0; }

void correct_primary(TrackerState& s) {
    const double k = s.comp_gain;
    const double w = s.gyro_rate_norm;
    // Fixed-gain law in modes 222 and 223, motion-scaled in 511 and 1023, none in others.
    const bool arcsine_mode = ORVO_ARCSINE_MODE(s.mode_code);
    const bool two_frame_mode = ORVO_TWO_FRAME_MODE(s.mode_code);

    if (has_bit(s, ORVO_BIT_YAW)) {
        if (arcsine_mode) {
            if (abs_value(s.orient_roll) < kHalfPi) s.orient_yaw = fixed_gain(s.orient_yaw, s.mag_heading, k, false);
        } else if (two_frame_mode) {
            s.orient_yaw = motion_scaled(s.orient_yaw, s.mag_heading, w, k, Bound::shorter_arc, s.gyro_yaw_rate);
        }
    }
    s.orient_yaw = wrap(s.orient_yaw);

    if (has_bit(s, ORVO_BIT_PITCH)) {
        if (arcsine_mode) {
            s.orient_pitch = fixed_gain(s.orient_pitch, s.acc_pitch, k, abs_value(s.acc_pitch) >= kSeventyDeg);
        } else if (two_frame_mode) {
            s.orient_pitch = motion_scaled(s.orient_pitch, s.acc_pitch, w, k, Bound::by_sign, s.gyro_pitch_rate);
        }
    }
    s.orient_pitch = wrap(s.orient_pitch);

    // Turn-over past +-pi/2 of pitch.
    if (abs_value(s.orient_pitch) > kHalfPi) {
        s.orient_yaw = s.orient_yaw > 0 ? s.orient_yaw - kPi : s.orient_yaw + kPi;
        s.orient_pitch = s.orient_pitch > 0 ? kPi - s.orient_pitch : -kPi - s.orient_pitch;
        s.orient_roll = s.orient_roll > 0 ? s.orient_roll - kPi : s.orient_roll + kPi;
    }

    if (has_bit(s, ORVO_BIT_ROLL)) {
        if (arcsine_mode) {
            s.orient_roll = fixed_gain(s.orient_roll, s.acc_roll, k, abs_value(s.acc_roll) >= kSeventyDeg);
        } else if (two_frame_mode) {
            s.orient_roll = motion_scaled(s.orient_roll, s.acc_roll, w, k, Bound::none, 0);
        }
    }
    s.orient_roll = wrap(s.orient_roll);
}

// The alternate frame uses the motion-scaled law in every mode.
void correct_alternate(TrackerState& s) {
    const double k = s.comp_gain;
    const double w = s.gyro_rate_norm;
    if (has_bit(s, ORVO_BIT_YAW))
        s.orient_yaw_alt =
            motion_scaled(s.orient_yaw_alt, s.mag_heading_alt, w, k, Bound::shorter_arc, s.gyro_yaw_rate_alt);
    s.orient_yaw_alt = wrap(s.orient_yaw_alt);

    if (has_bit(s, ORVO_BIT_PITCH))
        s.orient_pitch_alt = motion_scaled(s.orient_pitch_alt, s.acc_pitch_alt, w, k, Bound::none, 0);
    s.orient_pitch_alt = wrap(s.orient_pitch_alt);

    if (has_bit(s, ORVO_BIT_ROLL))
        s.orient_roll_alt =
            motion_scaled(s.orient_roll_alt, s.acc_roll_alt, w, k, Bound::shorter_arc, s.gyro_roll_rate_alt);
    s.orient_roll_alt = wrap(s.orient_roll_alt);
}

// Integration off: the references replace the frame's angles.
void direct_mode(TrackerState& s) {
    const bool mag = (s.calc_options & ORVO_OPT_MAG) != 0;
    const bool acc = (s.calc_options & ORVO_OPT_ACC) != 0;
    if (s.euler_alt_frame == 0) {
        s.orient_yaw = mag ? s.mag_heading : 0.0;
        s.orient_pitch = acc ? s.acc_pitch : 0.0;
        s.orient_roll = acc ? s.acc_roll : 0.0;
    } else {
        s.orient_yaw_alt = mag ? s.mag_heading_alt : 0.0;
        s.orient_pitch_alt = acc ? s.acc_pitch_alt : 0.0;
        s.orient_roll_alt = acc ? s.acc_roll_alt : 0.0;
    }
}

}  // namespace

extern "C" void ORVO_CALL Comp_Calc(TrackerState* p) {
    TrackerState& s = *p;
    if (s.euler_alt_frame == 0)
        correct_primary(s);
    else
        correct_alternate(s);

    if ((s.calc_options & ORVO_OPT_GYRO) == 0) direct_mode(s);

    learn_offsets_at_rest(s);

    if (s.calc_options & ORVO_OPT_ACC) s.status_bits |= ORVO_BIT_PITCH | ORVO_BIT_ROLL;
    if (s.calc_options & ORVO_OPT_MAG) s.status_bits |= ORVO_BIT_YAW;

    for (int i = 0; i < 3; ++i) {
        GyroAxisBlock& b = s.gyro_axis[i];
        b.gyro_incr_prev2 = b.gyro_incr_prev;
        b.gyro_incr_prev = b.gyro_incr;
        b.gyro_sign_ref_prev = b.gyro_sign_ref;
    }
}
