// Acc_Calc: tilt from gravity, tilt histories, windowed means, slopes,
// raw-axis means and the accelerometer vetoes on the correction bits.
#include <cmath>
#include <cstring>

#include "history.h"
#include "numeric.h"
#include "orvomath.h"
#include "window_counter.h"

namespace {

using namespace orvo;

constexpr double kSeventyFiveDeg = 1.3089969389957459;
constexpr double kGravityTolerance = 0.05;

// Pushes a sample into a 10-sample axis history and returns its mean (the
// sum of element * 0.1 in index order), taken from the values as they move
// rather than read back from the stores.
double push_axis(double (&h)[kAxisHistoryLength], double sample) {
    double old[kAxisHistoryLength];
    std::memcpy(old, h, sizeof old);
    h[0] = sample;
    for (int j = 1; j < kAxisHistoryLength; ++j) h[j] = old[j - 1];
    double mean = 0;
    mean += sample * 0.1;
    for (int j = 1; j < kAxisHistoryLength; ++j) mean += old[j - 1] * 0.1;
    return mean;
}

// Windowed means and slopes of a roll and a pitch history, as computed side
// by side; the roll mean is wrapped, the pitch mean is not.
void store_tilt_means(const double* mean, const double* slope, double& roll_avg, double& pitch_avg, double& roll_rate,
                      double& pitch_rate) {
    roll_avg = wrap(mean[0]);
    pitch_avg = mean[1];
    roll_rate = slope[0];
    pitch_rate = slope[1];
}

void clear_bits(TrackerState& s, unsigned bits) { s.status_bits &= static_cast<uint8_t>(~bits); }

}  // namespace

extern "C" void ORVO_CALL Acc_Calc(TrackerState* p) {
    TrackerState& s = *p;
    const double ax = s.acc_x;
    const double ay = s.acc_y;
    const double az = s.acc_z;
    const double tol = s.rate_tolerance_deg * kDegToRad;
    const bool arcsine_mode = ORVO_ARCSINE_MODE(s.mode_code);
    const bool two_frame_mode = ORVO_TWO_FRAME_MODE(s.mode_code);

    // Tilt from gravity; outside the four modes roll keeps its place on the
    // circle, brought into [-pi, pi] so that its history stays within 2 pi.
    s.acc_pitch = safe_asin(ax);
    if (arcsine_mode) {
        if (abs_value(s.acc_pitch) < kSeventyFiveDeg) {
            s.acc_roll = safe_asin(-(ay / std::cos(s.acc_pitch)));
        } else {
            s.acc_roll = safe_asin(-ay);
        }
    } else if (two_frame_mode) {
        s.acc_roll = std::atan2(-ay, -az);
        s.acc_pitch_alt = -safe_asin(ay);
        s.acc_roll_alt = std::atan2(ax, -az);
    } else {
        s.acc_roll = wrap(s.acc_roll);
    }

    // The window does not depend on the histories.
    const int n = update_window(acc_window, s);

    push_unwrapped(s.acc_roll_hist, s.acc_roll);
    push_history(s.acc_pitch_hist, s.acc_pitch);
    shift_history(s.acc_spare_hist);
    s.acc_x_avg = push_axis(s.acc_x_hist, ax);
    s.acc_y_avg = push_axis(s.acc_y_hist, ay);
    s.acc_z_avg = push_axis(s.acc_z_hist, az);

    if (two_frame_mode) {
        push_unwrapped(s.acc_roll_alt_hist, s.acc_roll_alt);
        push_history(s.acc_pitch_alt_hist, s.acc_pitch_alt);
        shift_history(s.acc_spare_alt_hist);
        double mean[4], slope[4];
        means_and_slopes<4>({s.acc_roll_hist, s.acc_pitch_hist, s.acc_roll_alt_hist, s.acc_pitch_alt_hist}, n, mean,
                            slope);
        store_tilt_means(mean, slope, s.acc_roll_avg, s.acc_pitch_avg, s.acc_roll_rate, s.acc_pitch_rate);
        store_tilt_means(mean + 2, slope + 2, s.acc_roll_alt_avg, s.acc_pitch_alt_avg, s.acc_roll_alt_rate,
                         s.acc_pitch_alt_rate);
    } else {
        double mean[2], slope[2];
        means_and_slopes<2>({s.acc_roll_hist, s.acc_pitch_hist}, n, mean, slope);
        store_tilt_means(mean, slope, s.acc_roll_avg, s.acc_pitch_avg, s.acc_roll_rate, s.acc_pitch_rate);
    }

    // The vetoes compare with >: a NaN difference vetoes nothing.
    if (arcsine_mode) {
        if (s.mode_code == ORVO_MODE_223 && abs_value(s.acc_pitch_rate - s.gyro_pitch_rate_avg) > tol) {
            clear_bits(s, ORVO_BIT_PITCH);
        }
        if (abs_value(s.acc_roll_rate - s.gyro_roll_rate_avg) > tol || abs_value(s.acc_roll) > kHalfPi ||
            abs_value(s.orient_roll) > kHalfPi) {
            clear_bits(s, ORVO_BIT_ROLL);
        }
    } else if (two_frame_mode) {
        const double g = abs_value(
            std::sqrt(s.acc_x_avg * s.acc_x_avg + s.acc_y_avg * s.acc_y_avg + s.acc_z_avg * s.acc_z_avg) - 1.0);
        if (g > kGravityTolerance) clear_bits(s, ORVO_BIT_YAW | ORVO_BIT_PITCH | ORVO_BIT_ROLL);
    }
}
