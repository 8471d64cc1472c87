// Input and carried-state guards of All_Calc_Orvo.
#include "sample_guard.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo {

namespace {

// Centre of the gyroscope converter's range (1023 steps of 4/1023 offset
// units): where a gyro_offset that is no number starts learning again.
constexpr double kConverterMidScale = 2.0;
// One raw unit per g: where an acc_scale_z that is no number starts; a
// calibration request estimates it afresh.
constexpr double kUnitScale = 1.0;

// Sums of many doubles in eight independent running sums (four pairs), so
// that the additions need not wait for each other. A NaN or an infinity
// among the terms leaves the total not finite; so may an overflow of finite
// terms, which the precise pass then finds harmless.
class SpreadSum {
public:
    template <int N>
    void add(const double (&h)[N]) {
        static_assert(N % 2 == 0, "pairs of elements");
        constexpr int kBlocks = N / 8 * 8;
#if defined(__SSE2__)
        for (int j = 0; j < kBlocks; j += 8) {
            a0_ = _mm_add_pd(a0_, _mm_loadu_pd(h + j));
            a1_ = _mm_add_pd(a1_, _mm_loadu_pd(h + j + 2));
            a2_ = _mm_add_pd(a2_, _mm_loadu_pd(h + j + 4));
            a3_ = _mm_add_pd(a3_, _mm_loadu_pd(h + j + 6));
        }
        if constexpr (N - kBlocks >= 2) a0_ = _mm_add_pd(a0_, _mm_loadu_pd(h + kBlocks));
        if constexpr (N - kBlocks >= 4) a1_ = _mm_add_pd(a1_, _mm_loadu_pd(h + kBlocks + 2));
        if constexpr (N - kBlocks >= 6) a2_ = _mm_add_pd(a2_, _mm_loadu_pd(h + kBlocks + 4));
#else
        for (int j = 0; j < N; j += 2) {
            a0_ += h[j];
            a1_ += h[j + 1];
        }
#endif
    }

    bool finite() const {
#if defined(__SSE2__)
        double lanes[2];
        _mm_storeu_pd(lanes, _mm_add_pd(_mm_add_pd(a0_, a1_), _mm_add_pd(a2_, a3_)));
        return std::isfinite(lanes[0] + lanes[1]);
#else
        return std::isfinite(a0_ + a1_);
#endif
    }

private:
#if defined(__SSE2__)
    __m128d a0_ = _mm_setzero_pd();
    __m128d a1_ = _mm_setzero_pd();
    __m128d a2_ = _mm_setzero_pd();
    __m128d a3_ = _mm_setzero_pd();
#else
    double a0_ = 0, a1_ = 0;
#endif
};

template <int N>
bool all_finite(const double (&h)[N]) {
    for (int j = 0; j < N; ++j)
        if (!std::isfinite(h[j])) return false;
    return true;
}

double finite_or(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

void make_finite(double& x, double fallback) { x = finite_or(x, fallback); }

// A history holding a value that is no number starts again empty.
template <int N>
void clear_if_unsound(double (&h)[N]) {
    if (!all_finite(h)) std::memset(h, 0, sizeof h);
}

bool orientation_finite(const TrackerState& s) {
    const double a[6] = {s.orient_roll,     s.orient_pitch,     s.orient_yaw,
                         s.orient_roll_alt, s.orient_pitch_alt, s.orient_yaw_alt};
    return all_finite(a);
}

bool dead_band_finite(const TrackerState& s) {
    return all_finite(s.handle_band_hi) && all_finite(s.handle_band_lo) && all_finite(s.handle_offset);
}

// As a calibration request does: each frame's tilt from its gravity means,
// its heading from its compass mean while magnetic heading is in use (0
// otherwise). A mean that is no number gives 0.
void reseed_orientation(TrackerState& s) {
    const bool compass = (s.calc_options & ORVO_OPT_MAG) != 0;
    s.orient_roll = finite_or(s.acc_roll_avg, 0.0);
    s.orient_pitch = finite_or(s.acc_pitch_avg, 0.0);
    s.orient_yaw = compass ? finite_or(s.mag_heading_avg, 0.0) : 0.0;
    s.orient_roll_alt = finite_or(s.acc_roll_alt_avg, 0.0);
    s.orient_pitch_alt = finite_or(s.acc_pitch_alt_avg, 0.0);
    s.orient_yaw_alt = compass ? finite_or(s.mag_heading_alt_avg, 0.0) : 0.0;
}

// The captured bands and offsets relate the orientation to the absolute
// measurement; once either is lost, capture starts again from stillness 0.
void restart_dead_band(TrackerState& s) {
    std::memset(s.handle_band_hi, 0, sizeof s.handle_band_hi);
    std::memset(s.handle_band_lo, 0, sizeof s.handle_band_lo);
    std::memset(s.handle_offset, 0, sizeof s.handle_offset);
    std::memset(s.gyro_still_count, 0, sizeof s.gyro_still_count);
}

}  // namespace

bool inputs_finite(const TrackerState& s) {
    double sum = s.acc_x + s.acc_y + s.acc_z + s.acc_raw_z + s.mag_x + s.mag_y;
    if (!ORVO_ARCSINE_MODE(s.mode_code)) sum += s.mag_z;  // formed by Mz_Calc in those modes
    for (int i = 0; i < 3; ++i) sum += s.gyro_axis[i].gyro_incr + s.gyro_axis[i].gyro_sign_ref;
    if (std::isfinite(sum)) return true;
    // The sum of finite inputs may overflow; only a NaN or an infinity counts.
    const double each[13] = {s.acc_x,
                             s.acc_y,
                             s.acc_z,
                             s.acc_raw_z,
                             s.mag_x,
                             s.mag_y,
                             ORVO_ARCSINE_MODE(s.mode_code) ? 0.0 : s.mag_z,
                             s.gyro_axis[0].gyro_incr,
                             s.gyro_axis[1].gyro_incr,
                             s.gyro_axis[2].gyro_incr,
                             s.gyro_axis[0].gyro_sign_ref,
                             s.gyro_axis[1].gyro_sign_ref,
                             s.gyro_axis[2].gyro_sign_ref};
    return all_finite(each);
}

bool carried_state_may_be_unsound(const TrackerState& s) {
    SpreadSum sum;
    // The alternate frame's histories are kept, and read, in modes 511 and 1023 only.
    if (ORVO_TWO_FRAME_MODE(s.mode_code)) {
        for (int i = 3; i < 6; ++i) sum.add(s.gyro_axis[i].gyro_rate_hist);
        sum.add(s.acc_roll_alt_hist);
        sum.add(s.acc_pitch_alt_hist);
        sum.add(s.mag_heading_alt_hist);
    }
    for (int i = 0; i < 3; ++i) sum.add(s.gyro_axis[i].gyro_rate_hist);
    sum.add(s.acc_roll_hist);
    sum.add(s.acc_pitch_hist);
    sum.add(s.mag_heading_hist);
    sum.add(s.acc_x_hist);
    sum.add(s.acc_y_hist);
    sum.add(s.acc_z_hist);
    sum.add(s.handle_band_hi);
    sum.add(s.handle_band_lo);
    sum.add(s.handle_offset);
    // Orientation; the tilt and heading results that a stage reads before
    // writing in some modes (roll outside the four modes, the alternate
    // ones while the alternate frame leads in modes 222 and 223); the
    // calibration values; the previous increments and sign references.
    const double loose[26] = {s.orient_roll,
                              s.orient_pitch,
                              s.orient_yaw,
                              s.orient_roll_alt,
                              s.orient_pitch_alt,
                              s.orient_yaw_alt,
                              s.acc_roll,
                              s.acc_pitch,
                              s.mag_heading,
                              s.acc_roll_alt,
                              s.acc_pitch_alt,
                              s.mag_heading_alt,
                              s.acc_scale_z,
                              s.mag_field_strength,
                              s.gyro_offset[0],
                              s.gyro_offset[1],
                              s.gyro_offset[2],
                              s.gyro_axis[0].gyro_sign_ref_prev,
                              s.gyro_axis[1].gyro_sign_ref_prev,
                              s.gyro_axis[2].gyro_sign_ref_prev,
                              s.gyro_axis[0].gyro_incr_prev,
                              s.gyro_axis[1].gyro_incr_prev,
                              s.gyro_axis[2].gyro_incr_prev,
                              s.gyro_axis[0].gyro_incr_prev2,
                              s.gyro_axis[1].gyro_incr_prev2,
                              s.gyro_axis[2].gyro_incr_prev2};
    sum.add(loose);
    return !sum.finite();
}

// What each carried value that is no number becomes:
// - orientation (either frame): both frames re-seeded from gravity and
//   compass (reseed_orientation), and the dead band restarted;
// - a dead-band band or offset: the dead band restarted (all bands, offsets
//   and stillness counts 0, so the next still period captures afresh);
// - a history: emptied (all 0, as in a starting record);
// - previous increment, previous sign reference, a tilt or heading result:
//   0, as in a starting record;
// - gyro_offset: the converter's mid-scale, from where rest learning
//   finds the zero level again; acc_scale_z: 1, until a calibration
//   request estimates it; mag_field_strength: 0, learnt again while level.
void restore_sound_state(TrackerState& s) {
    for (GyroAxisBlock& b : s.gyro_axis) clear_if_unsound(b.gyro_rate_hist);
    for (int i = 0; i < 3; ++i) {
        GyroAxisBlock& b = s.gyro_axis[i];
        make_finite(b.gyro_sign_ref_prev, 0.0);
        make_finite(b.gyro_incr_prev, 0.0);
        make_finite(b.gyro_incr_prev2, 0.0);
        make_finite(s.gyro_offset[i], kConverterMidScale);
    }
    clear_if_unsound(s.acc_roll_hist);
    clear_if_unsound(s.acc_pitch_hist);
    clear_if_unsound(s.acc_roll_alt_hist);
    clear_if_unsound(s.acc_pitch_alt_hist);
    clear_if_unsound(s.mag_heading_hist);
    clear_if_unsound(s.mag_heading_alt_hist);
    clear_if_unsound(s.acc_x_hist);
    clear_if_unsound(s.acc_y_hist);
    clear_if_unsound(s.acc_z_hist);
    make_finite(s.acc_roll, 0.0);
    make_finite(s.acc_pitch, 0.0);
    make_finite(s.mag_heading, 0.0);
    make_finite(s.acc_roll_alt, 0.0);
    make_finite(s.acc_pitch_alt, 0.0);
    make_finite(s.mag_heading_alt, 0.0);
    make_finite(s.acc_scale_z, kUnitScale);
    make_finite(s.mag_field_strength, 0.0);

    if (!orientation_finite(s)) {
        reseed_orientation(s);
        restart_dead_band(s);
    } else if (!dead_band_finite(s)) {
        restart_dead_band(s);
    }
}

}  // namespace orvo
