// Carried-state and input guards of All_Calc_Orvo.
#include "sample_guard.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "numeric.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo {

namespace {

// Centre of the gyroscope converter's range (1023 steps of 4/1023 offset
// units): where an unsound gyro_offset starts learning again.
constexpr double kConverterMidScale = 2.0;
// One raw unit per g: where an acc_scale_z that is no number starts; a
// calibration request estimates it afresh.
constexpr double kUnitScale = 1.0;
// Any finite value.
constexpr double kFinite = DBL_MAX;

// Sound: finite and within the limit (false for NaN).
bool within(double x, double limit) { return abs_value(x) <= limit; }

// Collects whether any value lies beyond its limit (or is no number); the
// comparisons are independent of each other and exact.
class RangeTest {
public:
    template <int N>
    void add(const double (&h)[N], double limit) {
        int j = 0;
#if defined(__SSE2__)
        const __m128d lim = _mm_set1_pd(limit);
        const __m128d sign = _mm_set1_pd(-0.0);
        for (; j + 4 <= N; j += 4) {
            a_ = _mm_or_pd(a_, _mm_cmpnle_pd(_mm_andnot_pd(sign, _mm_loadu_pd(h + j)), lim));
            b_ = _mm_or_pd(b_, _mm_cmpnle_pd(_mm_andnot_pd(sign, _mm_loadu_pd(h + j + 2)), lim));
        }
        for (; j + 2 <= N; j += 2) a_ = _mm_or_pd(a_, _mm_cmpnle_pd(_mm_andnot_pd(sign, _mm_loadu_pd(h + j)), lim));
#endif
        for (; j < N; ++j) bad_ |= !within(h[j], limit);
    }

    bool any() const {
#if defined(__SSE2__)
        if (_mm_movemask_pd(_mm_or_pd(a_, b_)) != 0) return true;
#endif
        return bad_;
    }

private:
#if defined(__SSE2__)
    __m128d a_ = _mm_setzero_pd();
    __m128d b_ = _mm_setzero_pd();
#endif
    bool bad_ = false;
};

template <int N>
bool all_within(const double (&h)[N], double limit) {
    for (int j = 0; j < N; ++j)
        if (!within(h[j], limit)) return false;
    return true;
}

double sound_or(double x, double limit, double fallback) { return within(x, limit) ? x : fallback; }

void keep_sound(double& x, double limit, double fallback) { x = sound_or(x, limit, fallback); }

// A history holding an unsound value starts again empty.
template <int N>
void clear_if_unsound(double (&h)[N], double limit) {
    if (!all_within(h, limit)) std::memset(h, 0, sizeof h);
}

bool orientation_sound(const TrackerState& s) {
    const double a[6] = {s.orient_roll,     s.orient_pitch,     s.orient_yaw,
                         s.orient_roll_alt, s.orient_pitch_alt, s.orient_yaw_alt};
    return all_within(a, kAngleLimit);
}

bool dead_band_sound(const TrackerState& s) {
    return all_within(s.handle_band_hi, kAngleLimit) && all_within(s.handle_band_lo, kAngleLimit) &&
           all_within(s.handle_offset, kAngleLimit);
}

// As a calibration request does: each frame's tilt from its gravity means,
// its heading from its compass mean while magnetic heading is in use (0
// otherwise). A mean that is not a sound angle gives 0.
void reseed_orientation(TrackerState& s) {
    const bool compass = (s.calc_options & ORVO_OPT_MAG) != 0;
    s.orient_roll = sound_or(s.acc_roll_avg, kAngleLimit, 0.0);
    s.orient_pitch = sound_or(s.acc_pitch_avg, kAngleLimit, 0.0);
    s.orient_yaw = compass ? sound_or(s.mag_heading_avg, kAngleLimit, 0.0) : 0.0;
    s.orient_roll_alt = sound_or(s.acc_roll_alt_avg, kAngleLimit, 0.0);
    s.orient_pitch_alt = sound_or(s.acc_pitch_alt_avg, kAngleLimit, 0.0);
    s.orient_yaw_alt = compass ? sound_or(s.mag_heading_alt_avg, kAngleLimit, 0.0) : 0.0;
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
    return all_within(each, kFinite);
}

bool carried_state_unsound(const TrackerState& s) {
    RangeTest t;
    // Every history of both frames, in every mode: the rates and the raw
    // accelerometer axes any finite value, the tilt and heading histories
    // (and the spare ones shifted with them) angles.
    for (const GyroAxisBlock& b : s.gyro_axis) t.add(b.gyro_rate_hist, kFinite);
    t.add(s.acc_roll_hist, kAngleLimit);
    t.add(s.acc_pitch_hist, kAngleLimit);
    t.add(s.acc_spare_hist, kAngleLimit);
    t.add(s.acc_roll_alt_hist, kAngleLimit);
    t.add(s.acc_pitch_alt_hist, kAngleLimit);
    t.add(s.acc_spare_alt_hist, kAngleLimit);
    t.add(s.mag_heading_hist, kAngleLimit);
    t.add(s.mag_heading_alt_hist, kAngleLimit);
    t.add(s.acc_x_hist, kFinite);
    t.add(s.acc_y_hist, kFinite);
    t.add(s.acc_z_hist, kFinite);
    t.add(s.handle_band_hi, kAngleLimit);
    t.add(s.handle_band_lo, kAngleLimit);
    t.add(s.handle_offset, kAngleLimit);
    // Orientation, and the tilt and heading results that a stage reads
    // before writing in some modes (roll outside the four modes, the
    // alternate ones while the alternate frame leads in modes 222 and 223).
    const double angles[12] = {s.orient_roll,      s.orient_pitch,   s.orient_yaw,    s.orient_roll_alt,
                               s.orient_pitch_alt, s.orient_yaw_alt, s.acc_roll,      s.acc_pitch,
                               s.mag_heading,      s.acc_roll_alt,   s.acc_pitch_alt, s.mag_heading_alt};
    t.add(angles, kAngleLimit);
    // The previous increments and sign references, the calibration values.
    const double values[10] = {s.gyro_axis[0].gyro_sign_ref_prev, s.gyro_axis[1].gyro_sign_ref_prev,
                               s.gyro_axis[2].gyro_sign_ref_prev, s.gyro_axis[0].gyro_incr_prev,
                               s.gyro_axis[1].gyro_incr_prev,     s.gyro_axis[2].gyro_incr_prev,
                               s.gyro_axis[0].gyro_incr_prev2,    s.gyro_axis[1].gyro_incr_prev2,
                               s.gyro_axis[2].gyro_incr_prev2,    s.acc_scale_z};
    t.add(values, kFinite);
    t.add(s.gyro_offset, kOffsetLimit);
    const double field[1] = {s.mag_field_strength};
    t.add(field, kFieldLimit);
    return t.any();
}

// What each unsound carried value becomes:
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
    for (GyroAxisBlock& b : s.gyro_axis) clear_if_unsound(b.gyro_rate_hist, kFinite);
    for (int i = 0; i < 3; ++i) {
        GyroAxisBlock& b = s.gyro_axis[i];
        keep_sound(b.gyro_sign_ref_prev, kFinite, 0.0);
        keep_sound(b.gyro_incr_prev, kFinite, 0.0);
        keep_sound(b.gyro_incr_prev2, kFinite, 0.0);
        keep_sound(s.gyro_offset[i], kOffsetLimit, kConverterMidScale);
    }
    clear_if_unsound(s.acc_roll_hist, kAngleLimit);
    clear_if_unsound(s.acc_pitch_hist, kAngleLimit);
    clear_if_unsound(s.acc_spare_hist, kAngleLimit);
    clear_if_unsound(s.acc_roll_alt_hist, kAngleLimit);
    clear_if_unsound(s.acc_pitch_alt_hist, kAngleLimit);
    clear_if_unsound(s.acc_spare_alt_hist, kAngleLimit);
    clear_if_unsound(s.mag_heading_hist, kAngleLimit);
    clear_if_unsound(s.mag_heading_alt_hist, kAngleLimit);
    clear_if_unsound(s.acc_x_hist, kFinite);
    clear_if_unsound(s.acc_y_hist, kFinite);
    clear_if_unsound(s.acc_z_hist, kFinite);
    keep_sound(s.acc_roll, kAngleLimit, 0.0);
    keep_sound(s.acc_pitch, kAngleLimit, 0.0);
    keep_sound(s.mag_heading, kAngleLimit, 0.0);
    keep_sound(s.acc_roll_alt, kAngleLimit, 0.0);
    keep_sound(s.acc_pitch_alt, kAngleLimit, 0.0);
    keep_sound(s.mag_heading_alt, kAngleLimit, 0.0);
    keep_sound(s.acc_scale_z, kFinite, kUnitScale);
    keep_sound(s.mag_field_strength, kFieldLimit, 0.0);

    if (!orientation_sound(s)) {
        reseed_orientation(s);
        restart_dead_band(s);
    } else if (!dead_band_sound(s)) {
        restart_dead_band(s);
    }
}

}  // namespace orvo
