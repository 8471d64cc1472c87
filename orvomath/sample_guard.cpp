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
// Angle runs keep the largest top 16 bits of their magnitudes (sign
// cleared: exponent and four mantissa bits, which decide the limit
// exactly); runs of any finite size are summed (a NaN or an infinity
// leaves the sum not finite; so may an overflow, which the exact pass then
// clears); the few values with other limits are compared one by one. Every
// run is unrolled (its length is known here) into a handful of running
// maxima and sums, so that the check is little more than one or two
// instructions per vector of the record.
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

// The top 16 bits of a magnitude reach these exactly when it reaches 16.0,
// the angle limit.
constexpr int kAngleLimitTop = 0x4030;
static_assert(kAngleLimit == 16.0, "the angle check compares top bits with those of 16");

// How a run is tested: summed (any finite value), by the top bits of each
// magnitude (angles), or element by element (the other limits).
enum class Check { sum, angle, each };
constexpr Check check_of(double limit) {
    return limit == kFinite ? Check::sum : limit == kAngleLimit ? Check::angle : Check::each;
}

// The check itself (guard_kernel.inc) is compiled once per lane type: the
// baseline's here, the wide lanes' below.
namespace baseline {

#if defined(__SSE2__)
// Two lanes: the baseline of both x86 builds. The 16-bit maxima leave the
// words below each lane's top one over; they are never read.
struct Lanes {
    using Top = __m128i;
    using Sum = __m128d;
    static constexpr int kWidth = 2;
    static ORVO_ALWAYS_INLINE Top zero_top() { return _mm_setzero_si128(); }
    static ORVO_ALWAYS_INLINE Sum zero_sum() { return _mm_setzero_pd(); }
    static ORVO_ALWAYS_INLINE Top magnitude(const double* p) {
        return _mm_and_si128(_mm_castpd_si128(_mm_loadu_pd(p)), _mm_set1_epi64x(0x7fffffffffffffffll));
    }
    static ORVO_ALWAYS_INLINE Top max_top(Top a, Top b) { return _mm_max_epi16(a, b); }
    static ORVO_ALWAYS_INLINE Sum load(const double* p) { return _mm_loadu_pd(p); }
    static ORVO_ALWAYS_INLINE Sum add(Sum a, Sum b) { return _mm_add_pd(a, b); }
    static ORVO_ALWAYS_INLINE bool reaches(Top t, int limit_top) {
        return _mm_extract_epi16(t, 3) >= limit_top || _mm_extract_epi16(t, 7) >= limit_top;
    }
    static ORVO_ALWAYS_INLINE double total(Sum a) {
        double lanes[2];
        _mm_storeu_pd(lanes, a);
        return lanes[0] + lanes[1];
    }
};
#else
// No vectors: one double per "vector", the top bits from its bits.
struct Lanes {
    using Top = int;
    using Sum = double;
    static constexpr int kWidth = 1;
    static Top zero_top() { return 0; }
    static Sum zero_sum() { return 0; }
    static Top magnitude(const double* p) {
        uint64_t b;
        std::memcpy(&b, p, sizeof b);
        return static_cast<int>((b >> 48) & 0x7fff);
    }
    static Top max_top(Top a, Top b) { return a > b ? a : b; }
    static Sum load(const double* p) { return *p; }
    static Sum add(Sum a, Sum b) { return a + b; }
    static bool reaches(Top t, int limit_top) { return t >= limit_top; }
    static double total(Sum a) { return a; }
};
#endif

#include "guard_kernel.inc"

}  // namespace baseline

#if ORVO_WIDE_LANES
// Everything defined from here to the matching pop takes the wide lanes'
// instructions (AVX2, no FMA), the accumulators included, so that no vector
// crosses between code with and without them.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace wide_kernel {

// Four lanes, the same tests as the baseline's.
struct Lanes {
    using Top = __m256i;
    using Sum = __m256d;
    static constexpr int kWidth = 4;
    static ORVO_ALWAYS_INLINE Top zero_top() { return _mm256_setzero_si256(); }
    static ORVO_ALWAYS_INLINE Sum zero_sum() { return _mm256_setzero_pd(); }
    static ORVO_ALWAYS_INLINE Top magnitude(const double* p) {
        return _mm256_and_si256(_mm256_castpd_si256(_mm256_loadu_pd(p)), _mm256_set1_epi64x(0x7fffffffffffffffll));
    }
    static ORVO_ALWAYS_INLINE Top max_top(Top a, Top b) { return _mm256_max_epi16(a, b); }
    static ORVO_ALWAYS_INLINE Sum load(const double* p) { return _mm256_loadu_pd(p); }
    static ORVO_ALWAYS_INLINE Sum add(Sum a, Sum b) { return _mm256_add_pd(a, b); }
    static ORVO_ALWAYS_INLINE bool reaches(Top t, int limit_top) {
        // The top word of each lane against limit_top - 1: bytes 6 and 7 of each lane's compare.
        const __m256i over = _mm256_cmpgt_epi16(t, _mm256_set1_epi16(static_cast<int16_t>(limit_top - 1)));
        return (_mm256_movemask_epi8(over) & static_cast<int>(0xc0c0c0c0u)) != 0;
    }
    static ORVO_ALWAYS_INLINE double total(Sum a) {
        const __m128d two = _mm_add_pd(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1));
        return _mm_cvtsd_f64(_mm_add_sd(two, _mm_unpackhi_pd(two, two)));
    }
};

#include "guard_kernel.inc"

}  // namespace wide_kernel
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

}  // namespace

bool carried_state_unsound(const TrackerState& s) {
#if ORVO_WIDE_LANES
    if (wide_lanes()) return wide_kernel::any_run_unsound(s);
#endif
    return baseline::any_run_unsound(s);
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
