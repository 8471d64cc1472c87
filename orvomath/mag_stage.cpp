// Mag_Calc: tilt-compensated heading of both frames, heading histories,
// means and slopes, and the heading-rate veto. Mz_Calc: the vertical
// magnetometer component reconstructed from x, y and the learned field.
#include <cmath>

#include "history.h"
#include "memo.h"
#include "numeric.h"
#include "orvomath.h"
#include "window_counter.h"

namespace {

using namespace orvo;

constexpr double kThreeDeg = 0.052359877559829834;
constexpr double kFieldGain = 0.02;
constexpr double kOneOver28 = 0.03571428571428571;

// One step of 2pi toward zero when the heading lies beyond +-pi; a full
// reduction where one step does not suffice.
double wrap_heading(double heading) {
    double h = heading;
    if (abs_value(h) > kPi) {
        if (h > 0) {
            h -= kTwoPi;
        } else {
            h += kTwoPi;
        }
    }
    return beyond_one_step(h) ? reduce_turns(heading) : h;
}

// Means and slopes of both heading histories: the primary mean over the
// newest n samples, the alternate one over all 28 (element times 1/28).
// Each sum keeps its own order; the four only run side by side.
void heading_statistics(TrackerState& s, int n) {
    const double(&h)[kHistoryLength] = s.mag_heading_hist;
    const double(&a)[kHistoryLength] = s.mag_heading_alt_hist;
    double mean[1] = {0};
    add_window_terms<1>({h}, n, mean);
    double slope = 0, alt_slope = 0, alt_mean = 0;
    for (int j = 0; j < 14; ++j) {
        slope += h[j];
        alt_slope += a[j];
        alt_mean += a[j] * kOneOver28;
    }
    for (int j = 14; j < kHistoryLength; ++j) {
        slope -= h[j];
        alt_slope -= a[j];
        alt_mean += a[j] * kOneOver28;
    }
    s.mag_heading_avg = wrap(mean[0]);
    s.mag_heading_rate = slope * kOneOver196;
    s.mag_heading_alt_avg = wrap(alt_mean);
    s.mag_heading_alt_rate = alt_slope * kOneOver196;
}

// sin of the caller's sign limit, kept for the limit's bits; +0 gives 0.
struct SignLimitMemo {
    uint64_t key = 0;
    double sine = 0;
    bool usable = true;  // the limit lies within 1 rad
};

// Distance from sin(limit) beyond which x decides alone: far beyond the
// rounding of the arcsine's arguments, of the arcsine and of sin(limit).
constexpr double kSineMargin = 0x1p-20;

// Whether safe_asin(x) > limit. Where the limit lies within 1 rad and x
// within 0.9, the computed arcsine is within 1e-15 of asin(x), and asin's
// slope is at least 1: with x more than kSineMargin from sin(limit) (itself
// within an ulp), asin(x) lies on x's side of limit by far more than that
// error, so x > sin(limit) gives the same answer without the arcsine. Off
// with the caches, so that every call the design makes is made.
bool above_sign_limit(SignLimitMemo& m, double x, double limit) {
    if (!memos_are_off()) {
        const uint64_t b = argument_bits(limit);
        if (b != m.key) {
            m.key = b;
            m.usable = abs_value(limit) <= 1.0;
            m.sine = m.usable ? std::sin(limit) : 0.0;
        }
        if (m.usable && abs_value(x) <= 0.9 && abs_value(x - m.sine) > kSineMargin) return x > m.sine;
    }
    return safe_asin(x) > limit;
}

// Mz_Calc's and Mag_Calc's call sites.
struct MagCaches {
    SignLimitMemo sign_limit;
    CosMemo inclination;
    AngleTrigMemo c;
    AngleTrigMemo a1, a2, b1, b2;
};
ORVO_THREAD_CACHE MagCaches mag_caches;

}  // namespace

extern "C" void ORVO_CALL Mz_Calc(TrackerState* p) {
    TrackerState& s = *p;
    MagCaches& memo = this_thread(mag_caches);
    const double x = s.mag_x;
    const double y = s.mag_y;

    // Learn the total field while level: horizontal part over cos(inclination).
    if (abs_value(s.acc_pitch) < kThreeDeg && abs_value(s.acc_roll) < kThreeDeg) {
        s.mag_field_strength =
            s.mag_field_strength +
            kFieldGain * (std::sqrt(x * x + y * y) / memo_cos(memo.inclination, s.mag_inclination_deg * kDegToRad) -
                          s.mag_field_strength);
    }

    // Sign from the body z axis of the current orientation.
    const double a = s.orient_roll;
    const double b = s.orient_pitch;
    const double c = s.orient_yaw + s.mag_heading_offset;
    FrameTrigMemo& primary = this_thread(frame_trig).primary;
    const SinCos ta = memo_sin_cos(primary.roll, a), tb = memo_sin_cos(primary.pitch, b);
    const SinCos tc = memo_sin_cos(memo.c, c);
    const double sin_a = ta.sin, cos_a = ta.cos;
    const double sin_b = tb.sin, cos_b = tb.cos;
    const double sin_c = tc.sin, cos_c = tc.cos;
    const double q = cos_a * sin_b * cos_c + sin_a * sin_c;
    const double r = cos_a * cos_b;
    const double sign =
        above_sign_limit(memo.sign_limit, q / std::sqrt(q * q + r * r), s.mag_z_sign_limit) ? 1.0 : -1.0;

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
    const bool arcsine_mode = ORVO_ARCSINE_MODE(s.mode_code);
    const bool two_frame_mode = ORVO_TWO_FRAME_MODE(s.mode_code);

    // The window does not depend on the headings.
    const int n = update_window(mag_window, s);

    if (arcsine_mode) Mz_Calc(p);
    MagCaches& memo = this_thread(mag_caches);
    const double x = s.mag_x;
    const double y = s.mag_y;
    const double z = s.mag_z;

    const SinCos t1 = memo_sin_cos(memo.a1, s.acc_roll_avg), t2 = memo_sin_cos(memo.a2, s.acc_pitch_avg);
    const double sin_a1 = t1.sin, cos_a1 = t1.cos;
    const double sin_a2 = t2.sin, cos_a2 = t2.cos;
    const double xh = cos_a2 * x + sin_a2 * (sin_a1 * y + cos_a1 * z);
    const double yh = cos_a1 * y - sin_a1 * z;
    s.mag_heading = wrap_heading(-std::atan2(yh, xh) - s.mag_heading_offset);

    if (two_frame_mode) {
        // The rotation about y is undone before the one about x.
        const SinCos u1 = memo_sin_cos(memo.b1, s.acc_roll_alt_avg), u2 = memo_sin_cos(memo.b2, s.acc_pitch_alt_avg);
        const double sin_b1 = u1.sin, cos_b1 = u1.cos;
        const double sin_b2 = u2.sin, cos_b2 = u2.cos;
        const double xh2 = cos_b1 * x + sin_b1 * z;
        const double yh2 = cos_b2 * y + sin_b2 * (sin_b1 * x - cos_b1 * z);
        s.mag_heading_alt = wrap_heading(-std::atan2(yh2, xh2) - s.mag_heading_offset);
    }

    push_unwrapped(s.mag_heading_hist, s.mag_heading);
    if (two_frame_mode) {
        push_unwrapped(s.mag_heading_alt_hist, s.mag_heading_alt);
        heading_statistics(s, n);
    } else {
        double mean[1], slope[1];
        means_and_slopes<1>({s.mag_heading_hist}, n, mean, slope);
        s.mag_heading_avg = wrap(mean[0]);
        s.mag_heading_rate = slope[0];
    }

    // A NaN difference vetoes nothing.
    if (arcsine_mode) {
        const double d = s.euler_alt_frame == 0 ? abs_value(s.mag_heading_rate - s.gyro_yaw_rate_avg)
                                                : abs_value(s.mag_heading_alt_rate - s.gyro_yaw_rate_alt_avg);
        if (d > s.rate_tolerance_deg * kDegToRad) s.status_bits &= static_cast<uint8_t>(~ORVO_BIT_YAW);
    }
}
