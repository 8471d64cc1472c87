// Carried-state and input guards of All_Calc_Orvo.
#include "sample_guard.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "lanes.h"
#include "numeric.h"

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
constexpr double kFinite = HUGE_VAL;

// Sound: magnitude below the limit (false for NaN).
bool within(double x, double limit) { return abs_value(x) < limit; }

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
// not finite; so may an overflow, which the exact pass then clears); angle
// runs keep the largest top bits of their magnitudes; the few values with
// other limits are compared one by one.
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
constexpr Run kRuns[] = {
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

#define ORVO_ALWAYS_INLINE inline __attribute__((always_inline))

// The top 16 bits of 16.0, the angle limit: a magnitude reaches 16 exactly
// when its top 16 bits (exponent and four mantissa bits) reach these.
constexpr int kAngleLimitTop = 0x4030;
static_assert(kAngleLimit == 16.0, "the angle check compares top bits with those of 16");

// How a run is tested: summed (any finite value), by the top bits of each
// magnitude (angles), or element by element (the other limits).
enum class Check { sum, angle, each };
constexpr Check check_of(double limit) {
    return limit == kFinite ? Check::sum : limit == kAngleLimit ? Check::angle : Check::each;
}

// Runs of the other limits, and the ends of runs that fill no vector,
// element by element.
struct TailAcc {
    bool beyond = false;
    double sum = 0;
    ORVO_ALWAYS_INLINE void add(const double* p, int from, int count, double limit) {
        for (int j = from; j < count; ++j) {
            if (limit == kFinite) {
                sum += p[j];
            } else {
                beyond |= !within(p[j], limit);
            }
        }
    }
};

#if defined(__SSE2__)
// Two lanes: the baseline of both x86 builds. Runs of any finite size are
// summed; angle runs keep the largest top 16 bits of each magnitude (a
// 16-bit maximum per lane: the words below the top one are left over and
// never read).
struct PairAcc {
    __m128i top[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    __m128d sum[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
    TailAcc tail;
    template <int N, Check C>
    ORVO_ALWAYS_INLINE void run(const double* p, double limit) {
        constexpr int kWhole = N / 2 * 2;
        int j = 0;
        if constexpr (C == Check::sum) {
            __m128d a = sum[0], b = sum[1];
            for (; j + 4 <= kWhole; j += 4) {
                a = _mm_add_pd(a, _mm_loadu_pd(p + j));
                b = _mm_add_pd(b, _mm_loadu_pd(p + j + 2));
            }
            if (j < kWhole) a = _mm_add_pd(a, _mm_loadu_pd(p + j));
            sum[0] = a;
            sum[1] = b;
        } else if constexpr (C == Check::angle) {
            __m128i a = top[0], b = top[1];
            for (; j + 4 <= kWhole; j += 4) {
                a = _mm_max_epi16(a, magnitude(p + j));
                b = _mm_max_epi16(b, magnitude(p + j + 2));
            }
            if (j < kWhole) a = _mm_max_epi16(a, magnitude(p + j));
            top[0] = a;
            top[1] = b;
        } else {
            tail.add(p, 0, N, limit);
            return;
        }
        tail.add(p, kWhole, N, limit);
    }
    // The bits of |x| for two elements.
    static ORVO_ALWAYS_INLINE __m128i magnitude(const double* p) {
        return _mm_and_si128(_mm_castpd_si128(_mm_loadu_pd(p)), _mm_set1_epi64x(0x7fffffffffffffffll));
    }
    ORVO_ALWAYS_INLINE bool beyond_limit() const {
        const __m128i t = _mm_max_epi16(top[0], top[1]);
        return tail.beyond || _mm_extract_epi16(t, 3) >= kAngleLimitTop || _mm_extract_epi16(t, 7) >= kAngleLimitTop;
    }
    ORVO_ALWAYS_INLINE double total() const {
        double lanes[2];
        _mm_storeu_pd(lanes, _mm_add_pd(sum[0], sum[1]));
        return lanes[0] + lanes[1] + tail.sum;
    }
};
#else
struct PairAcc {
    TailAcc tail;
    template <int N, Check>
    void run(const double* p, double limit) {
        tail.add(p, 0, N, limit);
    }
    bool beyond_limit() const { return tail.beyond; }
    double total() const { return tail.sum; }
};
#endif

#if ORVO_WIDE_LANES
#define ORVO_WIDE_INLINE ORVO_WIDE inline __attribute__((always_inline))
// Four lanes (AVX2), the same tests as PairAcc. A run of four or more whose
// length is no multiple of four ends with a vector that overlaps the one
// before: a value tested twice is harmless, a value summed twice can only
// overflow, which the exact pass then clears.
struct QuadAcc {
    __m256i top[2];
    __m256d sum[2];
    TailAcc tail;
    ORVO_WIDE_INLINE QuadAcc() {
        top[0] = top[1] = _mm256_setzero_si256();
        sum[0] = sum[1] = _mm256_setzero_pd();
    }
    template <int N, Check C>
    ORVO_WIDE_INLINE void run(const double* p, double limit) {
        constexpr int kWhole = N / 4 * 4;
        constexpr bool kOverlap = N >= 4 && N % 4 != 0;
        int j = 0;
        if constexpr (C == Check::sum) {
            __m256d a = sum[0], b = sum[1];
            for (; j + 8 <= kWhole; j += 8) {
                a = _mm256_add_pd(a, _mm256_loadu_pd(p + j));
                b = _mm256_add_pd(b, _mm256_loadu_pd(p + j + 4));
            }
            if (j < kWhole) a = _mm256_add_pd(a, _mm256_loadu_pd(p + j));
            if (kOverlap) b = _mm256_add_pd(b, _mm256_loadu_pd(p + N - 4));
            sum[0] = a;
            sum[1] = b;
        } else if constexpr (C == Check::angle) {
            __m256i a = top[0], b = top[1];
            for (; j + 8 <= kWhole; j += 8) {
                a = _mm256_max_epi16(a, magnitude(p + j));
                b = _mm256_max_epi16(b, magnitude(p + j + 4));
            }
            if (j < kWhole) a = _mm256_max_epi16(a, magnitude(p + j));
            if (kOverlap) b = _mm256_max_epi16(b, magnitude(p + N - 4));
            top[0] = a;
            top[1] = b;
        } else {
            tail.add(p, 0, N, limit);
            return;
        }
        if constexpr (!kOverlap) tail.add(p, kWhole, N, limit);
    }
    static ORVO_WIDE_INLINE __m256i magnitude(const double* p) {
        return _mm256_and_si256(_mm256_castpd_si256(_mm256_loadu_pd(p)), _mm256_set1_epi64x(0x7fffffffffffffffll));
    }
    ORVO_WIDE_INLINE bool beyond_limit() const {
        alignas(32) int16_t t[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(t), _mm256_max_epi16(top[0], top[1]));
        return tail.beyond || t[3] >= kAngleLimitTop || t[7] >= kAngleLimitTop || t[11] >= kAngleLimitTop ||
               t[15] >= kAngleLimitTop;
    }
    ORVO_WIDE_INLINE double total() const {
        double lanes[4];
        _mm256_storeu_pd(lanes, _mm256_add_pd(sum[0], sum[1]));
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]) + tail.sum;
    }
};
#endif

constexpr size_t kRunCount = sizeof kRuns / sizeof kRuns[0];

// Every run, unrolled (its length is known here), into one accumulator.
template <typename Acc>
ORVO_ALWAYS_INLINE bool verdict(const Acc& acc, const TrackerState& s) {
    if (acc.beyond_limit()) return true;
    return !std::isfinite(acc.total()) && finite_runs_unsound(s);
}

template <size_t... I>
bool scalar_runs_unsound(const TrackerState& s, std::index_sequence<I...>) {
    PairAcc acc;
    (acc.template run<kRuns[I].count, check_of(kRuns[I].limit)>(run_start(s, kRuns[I]), kRuns[I].limit), ...);
    return verdict(acc, s);
}

bool carried_state_unsound_scalar(const TrackerState& s) {
    return scalar_runs_unsound(s, std::make_index_sequence<kRunCount>{});
}

#if ORVO_WIDE_LANES
template <size_t... I>
ORVO_WIDE bool wide_runs_unsound(const TrackerState& s, std::index_sequence<I...>) {
    QuadAcc acc;
    (acc.template run<kRuns[I].count, check_of(kRuns[I].limit)>(run_start(s, kRuns[I]), kRuns[I].limit), ...);
    if (acc.beyond_limit()) return true;
    return !std::isfinite(acc.total()) && finite_runs_unsound(s);
}

ORVO_WIDE bool carried_state_unsound_wide(const TrackerState& s) {
    return wide_runs_unsound(s, std::make_index_sequence<kRunCount>{});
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
