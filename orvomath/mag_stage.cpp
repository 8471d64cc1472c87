// Mag_Calc: tilt-compensated heading of both frames, heading histories,
// means and slopes, and the heading-rate veto. Mz_Calc: the vertical
// magnetometer component reconstructed from x, y and the learned field.
#include <cmath>

#include "history.h"
#include "numeric.h"
#include "orvomath.h"
#include "window_counter.h"

namespace {

using namespace orvo;

constexpr double kThreeDeg = 0.052359877559829834;
constexpr double kFieldGain = 0.02;
constexpr double kOneOver28 = 0.03571428571428571;

// One step of 2pi toward zero when the heading lies beyond +-pi.
double wrap_heading(double h) {
    if (abs_value(h) > kPi) {
        if (h > 0) {
            h -= kTwoPi;
        } else {
            h += kTwoPi;
        }
    }
    return h;
}

}  // namespace

extern "C" void ORVO_CALL Mz_Calc(TrackerState* p) {
    TrackerState& s = *p;
    const double x = s.mag_x;
    const double y = s.mag_y;

    // Learn the total field while level: horizontal part over cos(inclination).
    if (abs_value(s.acc_pitch) < kThreeDeg && abs_value(s.acc_roll) < kThreeDeg) {
        s.mag_field_strength = s.mag_field_strength +
                               kFieldGain * (std::sqrt(x * x + y * y) / std::cos(s.mag_inclination_deg * kDegToRad) -
                                             s.mag_field_strength);
    }

    // Sign from the body z axis of the current orientation.
    const double a = s.orient_roll;
    const double b = s.orient_pitch;
    const double c = s.orient_yaw + s.mag_heading_offset;
    const double q = std::cos(a) * std::sin(b) * std::cos(c) + std::sin(a) * std::sin(c);
    const double r = std::cos(a) * std::cos(b);
    const double phi = safe_asin(q / std::sqrt(q * q + r * r));
    const double sign = phi > s.mag_z_sign_limit ? 1.0 : -1.0;

    const double h2 = x * x + y * y;
    const double f = s.mag_field_strength;
    if (h2 > f * f) {
        s.mag_z = 0;
    } else {
        s.mag_z = sign * std::sqrt(f * f - h2);
    }
}

extern "C" void ORVO_CALL Mag_Calc(TrackerState* p) {
    TrackerState& s = *p;
    const bool arcsine_modes = s.mode_code == ORVO_MODE_222 || s.mode_code == ORVO_MODE_223;
    const bool alt_modes = s.mode_code == ORVO_MODE_511 || s.mode_code == ORVO_MODE_1023;

    if (arcsine_modes) Mz_Calc(p);
    const double x = s.mag_x;
    const double y = s.mag_y;
    const double z = s.mag_z;

    const double a1 = s.acc_roll_avg;
    const double a2 = s.acc_pitch_avg;
    const double xh = std::cos(a2) * x + std::sin(a2) * (std::sin(a1) * y + std::cos(a1) * z);
    const double yh = std::cos(a1) * y - std::sin(a1) * z;
    s.mag_heading = wrap_heading(-std::atan2(yh, xh) - s.mag_heading_offset);

    if (alt_modes) {
        // The rotation about y is undone before the one about x.
        const double b1 = s.acc_roll_alt_avg;
        const double b2 = s.acc_pitch_alt_avg;
        const double xh2 = std::cos(b1) * x + std::sin(b1) * z;
        const double yh2 = std::cos(b2) * y + std::sin(b2) * (std::sin(b1) * x - std::cos(b1) * z);
        s.mag_heading_alt = wrap_heading(-std::atan2(yh2, xh2) - s.mag_heading_offset);
    }

    push_history(s.mag_heading_hist, s.mag_heading);
    unwrap_history(s.mag_heading_hist);
    const int n = update_window(mag_window, s);
    s.mag_heading_avg = wrap(windowed_mean(s.mag_heading_hist, n));
    s.mag_heading_rate = half_difference_slope(s.mag_heading_hist);

    if (alt_modes) {
        double (&h)[kHistoryLength] = s.mag_heading_alt_hist;
        push_history(h, s.mag_heading_alt);
        // Unwrap and accumulate the 28-sample mean in one pass.
        double avg = 0;
        for (int i = 0; i < kHistoryLength; ++i) {
            if (h[i] - h[0] > kPi) h[i] -= kTwoPi;
            if (h[i] - h[0] < -kPi) h[i] += kTwoPi;
            avg += h[i] * kOneOver28;
        }
        s.mag_heading_alt_avg = wrap(avg);
        s.mag_heading_alt_rate = half_difference_slope(h);
    }

    if (arcsine_modes) {
        const double d = s.euler_alt_frame == 0 ? abs_value(s.mag_heading_rate - s.gyro_yaw_rate_avg)
                                                : abs_value(s.mag_heading_alt_rate - s.gyro_yaw_rate_alt_avg);
        if (d > s.rate_tolerance_deg * kDegToRad) s.status_bits &= static_cast<uint8_t>(~ORVO_BIT_YAW);
    }
}
