// Rest detection, gyroscope zero-rate offset learning and the calibration
// request (step 4 of Comp_Calc).
#include "rest_learning.h"

#include <cmath>

#include "memo.h"
#include "numeric.h"

namespace orvo {

namespace {

constexpr double kStepSpan = 0.0039100684261974585;    // 4/1023 offset units per step
constexpr double kStepToRate = 0.13962634015954623;    // 1000 * (pi/180) / 125
constexpr double kWeakRateLimit = 0.2617993877991492;  // pi/12, 15 deg per second
constexpr double kRestRate = 0.0003;
constexpr double kWeakFactor = 0.07161972439135299;   // 0.01 * 22.5/pi
constexpr double kStrongFactor = 1.3607747634357068;  // 0.19 * 22.5/pi
constexpr double kCalibFactor = 7.090352714743945;    // 0.99 * 22.5/pi

// Still: the increment moved by at most 1.5 converter steps over two samples.
// A zero (or vanishing) sensitivity gives no finite step, and such an axis is
// never still: its increments carry no scale to judge rest or learn from.
double still_limit(double sensitivity) {
    const double step = (kStepSpan / sensitivity) * kStepToRate;
    return 1.5 * step;
}

// The limit of each axis, kept for its sensitivity (a setting); +0 gives +infinity.
ORVO_THREAD_CACHE ValueMemo limit_memo[3] = {{0, HUGE_VAL}, {0, HUGE_VAL}, {0, HUGE_VAL}};

bool axis_still(const GyroAxisBlock& b, ValueMemo& memo, double sensitivity) {
    const double limit = memo_value(memo, sensitivity, still_limit);
    if (!std::isfinite(limit)) return false;
    return abs_value(b.gyro_incr - b.gyro_incr_prev2) <= limit;
}

void reset_orientation(TrackerState& s) {
    if (s.euler_alt_frame == 0) {
        s.orient_yaw = 0.0;
        s.orient_pitch = s.acc_pitch_avg;
        s.orient_roll = s.acc_roll_avg;
    } else {
        s.orient_yaw_alt = 0.0;
        s.orient_pitch_alt = s.acc_pitch_alt_avg;
        s.orient_roll_alt = s.acc_roll_alt_avg;
    }
}

void lower_offsets(TrackerState& s, double factor) {
    for (int i = 0; i < 3; ++i) s.gyro_offset[i] -= s.gyro_sensitivity[i] * s.gyro_axis[i].gyro_incr * factor;
}

}  // namespace

void learn_offsets_at_rest(TrackerState& s) {
    bool all_still = true;
    ValueMemo* limits = this_thread(limit_memo);
    for (int i = 0; i < 3; ++i) {
        if (!axis_still(s.gyro_axis[i], limits[i], s.gyro_sensitivity[i])) all_still = false;
    }
    if (all_still) {
        int count = s.comp_still_count + 1;
        if (count >= 100) count = 50;
        s.comp_still_count = static_cast<int8_t>(count);
    } else {
        s.comp_still_count = 0;
    }

    double rate_heading, rate_pitch, rate_roll;
    if (s.euler_alt_frame == 0) {
        rate_heading = s.mag_heading_rate;
        rate_pitch = s.acc_pitch_rate;
        rate_roll = s.acc_roll_rate;
    } else {
        rate_heading = s.mag_heading_alt_rate;
        rate_pitch = s.acc_pitch_alt_rate;
        rate_roll = s.acc_roll_alt_rate;
    }
    const bool at_rest = abs_value(rate_heading) < kRestRate && abs_value(rate_pitch) < kRestRate &&
                         abs_value(rate_roll) < kRestRate && s.comp_still_count >= 3;

    if (at_rest) {
        if (s.comp_rest_count <= 0) {
            int count = s.comp_rest_count - 1;
            if (count <= -100) count = -50;
            s.comp_rest_count = static_cast<int8_t>(count);
        }
        if (s.gyro_rate_norm < kWeakRateLimit) lower_offsets(s, kWeakFactor);
    } else if (s.comp_rest_count < 0) {
        s.comp_rest_count = 0;
    }

    if (s.comp_rest_count > -5) return;

    // Strong update; a pending request is served with the larger factor.
    const bool request = s.comp_calib_request >= 1;
    lower_offsets(s, request ? kCalibFactor : kStrongFactor);
    for (int i = 0; i < 3; ++i) {
        double* accum = s.gyro_axis[i].gyro_accum;
        accum[0] = accum[1] = accum[2] = 0.0;
    }

    const double ax = s.acc_x_avg;
    const double ay = s.acc_y_avg;
    const double az = s.acc_z_avg;
    const double q = (1 - ax * ax) - ay * ay;
    if (request) {
        reset_orientation(s);
        const double magnitude = std::sqrt(ax * ax + ay * ay + az * az);
        if (abs_value(magnitude - 1) > 0.05 && q > 0.25)
            s.acc_scale_z = abs_value((s.acc_offset_z - s.acc_raw_z) / std::sqrt(q));
    }
    if (q > 0.25) s.comp_calib_request = 0;
}

}  // namespace orvo
