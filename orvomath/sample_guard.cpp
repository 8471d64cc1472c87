// Carried-state and input guards of All_Calc_Orvo.
#include "sample_guard.h"

#include <cfloat>
#include <cstddef>
#include <cmath>
#include <cstring>

#include "numeric.h"

#include "lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if ORVO_WIDE_LANES
#include <immintrin.h>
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

namespace {

// The carried values as runs of consecutive doubles, each with its limit.
// Runs of any finite size are summed (a NaN or an infinity leaves the sum
// not finite; so may an overflow, which the exact pass then clears); runs
// with a limit are compared element by element.
struct Run {
    size_t offset;
    int count;
    double limit;  // kFinite: any finite value
};

#define ORVO_RUN(first, last, limit)                                                                          \
    Run {                                                                                                     \
        offsetof(TrackerState, first),                                                                        \
            static_cast<int>(                                                                                 \
                (offsetof(TrackerState, last) + sizeof(TrackerState::last) - offsetof(TrackerState, first)) / \
                sizeof(double)),                                                                              \
            limit                                                                                             \
    }
#define ORVO_BLOCK_RUN(k, first, last)                                                                           \
    Run {                                                                                                        \
        offsetof(TrackerState, gyro_axis) + (k) * sizeof(GyroAxisBlock) + offsetof(GyroAxisBlock, first),        \
            static_cast<int>(                                                                                    \
                (offsetof(GyroAxisBlock, last) + sizeof(GyroAxisBlock::last) - offsetof(GyroAxisBlock, first)) / \
                sizeof(double)),                                                                                 \
            kFinite                                                                                              \
    }

// Angles: the eight tilt and heading histories (spares included) back to
// back, the dead band, the tilt and heading results with the orientation
// of each frame. The rest: the rate and accelerometer histories, the
// previous increments and sign references, the calibration values.
const Run kRuns[] = {
    ORVO_RUN(acc_roll_hist, mag_heading_alt_hist, kAngleLimit),
    ORVO_RUN(handle_band_hi, handle_offset, kAngleLimit),
    ORVO_RUN(acc_roll, orient_yaw, kAngleLimit),
    ORVO_RUN(acc_roll_alt, orient_yaw_alt, kAngleLimit),
    ORVO_RUN(gyro_offset, gyro_offset, kOffsetLimit),
    ORVO_RUN(mag_field_strength, mag_field_strength, kFieldLimit),
    ORVO_RUN(acc_x_hist, acc_z_hist, kFinite),
    ORVO_RUN(acc_scale_z, acc_scale_z, kFinite),
    ORVO_BLOCK_RUN(0, gyro_rate_hist, gyro_rate_hist),
    ORVO_BLOCK_RUN(1, gyro_rate_hist, gyro_rate_hist),
    ORVO_BLOCK_RUN(2, gyro_rate_hist, gyro_rate_hist),
    ORVO_BLOCK_RUN(3, gyro_rate_hist, gyro_rate_hist),
    ORVO_BLOCK_RUN(4, gyro_rate_hist, gyro_rate_hist),
    ORVO_BLOCK_RUN(5, gyro_rate_hist, gyro_rate_hist),
    ORVO_BLOCK_RUN(0, gyro_sign_ref_prev, gyro_sign_ref_prev),
    ORVO_BLOCK_RUN(1, gyro_sign_ref_prev, gyro_sign_ref_prev),
    ORVO_BLOCK_RUN(2, gyro_sign_ref_prev, gyro_sign_ref_prev),
    ORVO_BLOCK_RUN(0, gyro_incr_prev, gyro_incr_prev2),
    ORVO_BLOCK_RUN(1, gyro_incr_prev, gyro_incr_prev2),
    ORVO_BLOCK_RUN(2, gyro_incr_prev, gyro_incr_prev2),
};
#undef ORVO_RUN
#undef ORVO_BLOCK_RUN

// The runs are the record's own fields, contiguous as declared.
static_assert(offsetof(TrackerState, mag_heading_alt_hist) - offsetof(TrackerState, acc_roll_hist) ==
                  7 * sizeof(TrackerState::acc_roll_hist),
              "the eight angle histories lie back to back");
static_assert(offsetof(TrackerState, orient_yaw) - offsetof(TrackerState, acc_roll) == 5 * sizeof(double),
              "tilt, heading and primary orientation lie back to back");
static_assert(offsetof(TrackerState, orient_yaw_alt) - offsetof(TrackerState, acc_roll_alt) == 5 * sizeof(double),
              "alternate tilt, heading and orientation lie back to back");

const double* run_start(const TrackerState& s, const Run& r) {
    return reinterpret_cast<const double*>(reinterpret_cast<const unsigned char*>(&s) + r.offset);
}

// Exact pass over the runs of any finite size, after their sum overflowed.
bool finite_runs_unsound(const TrackerState& s) {
    for (const Run& r : kRuns) {
        if (r.limit != kFinite) continue;
        const double* p = run_start(s, r);
        for (int j = 0; j < r.count; ++j)
            if (!within(p[j], kFinite)) return true;
    }
    return false;
}

bool carried_state_unsound_scalar(const TrackerState& s) {
#if defined(__SSE2__)
    const __m128d sign = _mm_set1_pd(-0.0);
    __m128d beyond = _mm_setzero_pd();
    __m128d sum[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
#else
    bool beyond = false;
    double sum[2] = {0, 0};
#endif
    bool tail_beyond = false;
    double tail_sum = 0;
    for (const Run& r : kRuns) {
        const double* p = run_start(s, r);
        int j = 0;
#if defined(__SSE2__)
        if (r.limit == kFinite) {
            for (; j + 4 <= r.count; j += 4) {
                sum[0] = _mm_add_pd(sum[0], _mm_loadu_pd(p + j));
                sum[1] = _mm_add_pd(sum[1], _mm_loadu_pd(p + j + 2));
            }
        } else {
            const __m128d lim = _mm_set1_pd(r.limit);
            for (; j + 2 <= r.count; j += 2)
                beyond = _mm_or_pd(beyond, _mm_cmpnle_pd(_mm_andnot_pd(sign, _mm_loadu_pd(p + j)), lim));
        }
#endif
        for (; j < r.count; ++j) {
            if (r.limit == kFinite) {
                tail_sum += p[j];
            } else {
                tail_beyond |= !within(p[j], r.limit);
            }
        }
    }
#if defined(__SSE2__)
    if (tail_beyond || _mm_movemask_pd(beyond) != 0) return true;
    double lanes[2];
    _mm_storeu_pd(lanes, _mm_add_pd(sum[0], sum[1]));
    const double total = lanes[0] + lanes[1] + tail_sum;
#else
    if (tail_beyond || beyond) return true;
    const double total = sum[0] + sum[1] + tail_sum;
#endif
    return !std::isfinite(total) && finite_runs_unsound(s);
}

#if ORVO_WIDE_LANES
ORVO_WIDE bool carried_state_unsound_wide(const TrackerState& s) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d beyond[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    __m256d sum[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    bool tail_beyond = false;
    double tail_sum = 0;
    for (const Run& r : kRuns) {
        const double* p = run_start(s, r);
        int j = 0;
        if (r.limit == kFinite) {
            for (; j + 8 <= r.count; j += 8) {
                sum[0] = _mm256_add_pd(sum[0], _mm256_loadu_pd(p + j));
                sum[1] = _mm256_add_pd(sum[1], _mm256_loadu_pd(p + j + 4));
            }
            for (; j + 4 <= r.count; j += 4) sum[0] = _mm256_add_pd(sum[0], _mm256_loadu_pd(p + j));
            for (; j < r.count; ++j) tail_sum += p[j];
        } else {
            const __m256d lim = _mm256_set1_pd(r.limit);
            for (; j + 8 <= r.count; j += 8) {
                beyond[0] = _mm256_or_pd(beyond[0], _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_loadu_pd(p + j)), lim,
                                                                  _CMP_NLE_UQ));
                beyond[1] = _mm256_or_pd(beyond[1], _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_loadu_pd(p + j + 4)),
                                                                  lim, _CMP_NLE_UQ));
            }
            for (; j + 4 <= r.count; j += 4)
                beyond[0] = _mm256_or_pd(beyond[0], _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_loadu_pd(p + j)), lim,
                                                                  _CMP_NLE_UQ));
            for (; j < r.count; ++j) tail_beyond |= !within(p[j], r.limit);
        }
    }
    if (tail_beyond || _mm256_movemask_pd(_mm256_or_pd(beyond[0], beyond[1])) != 0) return true;
    double lanes[4];
    _mm256_storeu_pd(lanes, _mm256_add_pd(sum[0], sum[1]));
    const double total = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]) + tail_sum;
    return !std::isfinite(total) && finite_runs_unsound(s);
}
#endif

}  // namespace

bool carried_state_unsound(const TrackerState& s) {
#if ORVO_WIDE_LANES
    if (wide_lanes()) return carried_state_unsound_wide(s);
#endif
    return carried_state_unsound_scalar(s);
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
