// 4-wide forms of the history kernels (see history.h): each lane does
// exactly the scalar operations on its element, so the results are the
// same bits; the stores cover aligned groups of four elements, which is
// how the estimators read the histories back.
#include "history.h"

#if ORVO_WIDE_LANES
#include <immintrin.h>

namespace orvo {
namespace wide {

namespace {

ORVO_WIDE inline __m256d unwrapped4(__m256d x, __m256d h0) {
    const __m256d pi = _mm256_set1_pd(kPi);
    const __m256d minus_pi = _mm256_set1_pd(-kPi);
    const __m256d two_pi = _mm256_set1_pd(kTwoPi);
    // Ordered compares: a NaN difference takes neither step, as the branches do.
    __m256d take = _mm256_cmp_pd(_mm256_sub_pd(x, h0), pi, _CMP_GT_OQ);
    x = _mm256_blendv_pd(x, _mm256_sub_pd(x, two_pi), take);
    take = _mm256_cmp_pd(_mm256_sub_pd(x, h0), minus_pi, _CMP_LT_OQ);
    return _mm256_blendv_pd(x, _mm256_add_pd(x, two_pi), take);
}

// Element i of the result is element i - 1 of h's first four; element 0 is the sample.
ORVO_WIDE inline __m256d first_group_shifted(const double* h, double sample) {
    const __m256d moved = _mm256_permute4x64_pd(_mm256_loadu_pd(h), _MM_SHUFFLE(2, 1, 0, 0));
    return _mm256_blend_pd(moved, _mm256_set1_pd(sample), 0x1);
}

// Elements j..j+3 of four histories, turned so that lane k of v[i] holds
// element j + i of history k.
ORVO_WIDE inline void transposed(const double* const (&h)[4], int j, __m256d (&v)[4]) {
    const __m256d r0 = _mm256_loadu_pd(h[0] + j), r1 = _mm256_loadu_pd(h[1] + j);
    const __m256d r2 = _mm256_loadu_pd(h[2] + j), r3 = _mm256_loadu_pd(h[3] + j);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

ORVO_WIDE inline void store_lanes(__m256d x, double (&out)[4]) { _mm256_storeu_pd(out, x); }

// Elements j, j + 1 of two histories: lane k of v[i] holds element j + i of history k.
ORVO_WIDE inline void transposed(const double* const (&h)[2], int j, __m128d (&v)[2]) {
    const __m128d r0 = _mm_loadu_pd(h[0] + j), r1 = _mm_loadu_pd(h[1] + j);
    v[0] = _mm_unpacklo_pd(r0, r1);
    v[1] = _mm_unpackhi_pd(r0, r1);
}

}  // namespace

ORVO_WIDE void means_and_slopes(const double* const (&h)[4], int n, double (&mean)[4], double (&slope)[4]) {
    const __m256d count = _mm256_set1_pd(static_cast<double>(n));
    __m256d m = _mm256_setzero_pd(), d = _mm256_setzero_pd();
    for (int g = 0; g < kHistoryLength / 4; ++g) {
        __m256d v[4];
        transposed(h, 4 * g, v);
        for (int i = 0; i < 4; ++i) {
            const int j = 4 * g + i;
            if (j < n) m = _mm256_add_pd(m, _mm256_div_pd(v[i], count));
            d = j < 14 ? _mm256_add_pd(d, v[i]) : _mm256_sub_pd(d, v[i]);
        }
    }
    store_lanes(m, mean);
    store_lanes(_mm256_mul_pd(d, _mm256_set1_pd(kOneOver196)), slope);
}

// Two histories: the quotients are taken four elements of one history at
// a time (half the divisions of lanes holding one element of each), then
// paired for the two sums; each lane still adds its terms in index order.
ORVO_WIDE void means_and_slopes(const double* const (&h)[2], int n, double (&mean)[2], double (&slope)[2]) {
    const __m256d count = _mm256_set1_pd(static_cast<double>(n));
    __m128d m = _mm_setzero_pd(), d = _mm_setzero_pd();
    for (int g = 0; g < kHistoryLength / 4; ++g) {
        const int j0 = 4 * g;
        const __m256d a = _mm256_loadu_pd(h[0] + j0), b = _mm256_loadu_pd(h[1] + j0);
        const __m256d lo = _mm256_unpacklo_pd(a, b), hi = _mm256_unpackhi_pd(a, b);
        const __m128d v[4] = {_mm256_castpd256_pd128(lo), _mm256_castpd256_pd128(hi), _mm256_extractf128_pd(lo, 1),
                              _mm256_extractf128_pd(hi, 1)};
        if (j0 < n) {
            const __m256d qa = _mm256_div_pd(a, count), qb = _mm256_div_pd(b, count);
            const __m256d qlo = _mm256_unpacklo_pd(qa, qb), qhi = _mm256_unpackhi_pd(qa, qb);
            const __m128d q[4] = {_mm256_castpd256_pd128(qlo), _mm256_castpd256_pd128(qhi),
                                  _mm256_extractf128_pd(qlo, 1), _mm256_extractf128_pd(qhi, 1)};
            for (int i = 0; i < 4; ++i)
                if (j0 + i < n) m = _mm_add_pd(m, q[i]);
        }
        for (int i = 0; i < 4; ++i) d = j0 + i < 14 ? _mm_add_pd(d, v[i]) : _mm_sub_pd(d, v[i]);
    }
    _mm_storeu_pd(mean, m);
    _mm_storeu_pd(slope, _mm_mul_pd(d, _mm_set1_pd(kOneOver196)));
}

ORVO_WIDE void triangular_means(const double* const (&h)[2], double (&mean)[2]) {
    __m128d sum = _mm_setzero_pd();
    for (int g = 0; g < kHistoryLength / 2; ++g) {
        __m128d v[2];
        transposed(h, 2 * g, v);
        for (int i = 0; i < 2; ++i) {
            const int j = 2 * g + i;
            if (j < 27) sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(kTriangularWeight[j]), v[i]));
        }
    }
    _mm_storeu_pd(mean, _mm_mul_pd(sum, _mm_set1_pd(kOneOver196)));
}

ORVO_WIDE void triangular_means(const double* const (&h)[4], double (&mean)[4]) {
    __m256d sum = _mm256_setzero_pd();
    for (int g = 0; g < kHistoryLength / 4; ++g) {
        __m256d v[4];
        transposed(h, 4 * g, v);
        for (int i = 0; i < 4; ++i) {
            const int j = 4 * g + i;
            if (j < 27) sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(kTriangularWeight[j]), v[i]));
        }
    }
    store_lanes(_mm256_mul_pd(sum, _mm256_set1_pd(kOneOver196)), mean);
}

// Six histories: four in the wide lanes and two in a pair, the two sums
// in one pass so that neither waits for the other.
ORVO_WIDE void triangular_means(const double* const (&h)[6], double (&mean)[6]) {
    const double* const four[4] = {h[0], h[1], h[2], h[3]};
    const double* const two[2] = {h[4], h[5]};
    __m256d sum4 = _mm256_setzero_pd();
    __m128d sum2 = _mm_setzero_pd();
    for (int g = 0; g < kHistoryLength / 4; ++g) {
        __m256d v4[4];
        __m128d lo[2], hi[2];
        transposed(four, 4 * g, v4);
        transposed(two, 4 * g, lo);
        transposed(two, 4 * g + 2, hi);
        const __m128d v2[4] = {lo[0], lo[1], hi[0], hi[1]};
        for (int i = 0; i < 4; ++i) {
            const int j = 4 * g + i;
            if (j < 27) {
                sum4 = _mm256_add_pd(sum4, _mm256_mul_pd(_mm256_set1_pd(kTriangularWeight[j]), v4[i]));
                sum2 = _mm_add_pd(sum2, _mm_mul_pd(_mm_set1_pd(kTriangularWeight[j]), v2[i]));
            }
        }
    }
    double m4[4];
    store_lanes(_mm256_mul_pd(sum4, _mm256_set1_pd(kOneOver196)), m4);
    for (int k = 0; k < 4; ++k) mean[k] = m4[k];
    _mm_storeu_pd(mean + 4, _mm_mul_pd(sum2, _mm_set1_pd(kOneOver196)));
}

ORVO_WIDE void push_history(double (&h)[kHistoryLength], double sample) {
    static_assert(kHistoryLength % 4 == 0, "groups of four elements");
    // Group g takes elements 4g - 1 .. 4g + 2; read before any lower group is written.
    for (int g = kHistoryLength / 4 - 1; g >= 1; --g) _mm256_storeu_pd(h + 4 * g, _mm256_loadu_pd(h + 4 * g - 1));
    _mm256_storeu_pd(h, first_group_shifted(h, sample));
}

ORVO_WIDE void push_unwrapped(double (&h)[kHistoryLength], double sample) {
    const __m256d h0 = _mm256_set1_pd(sample);
    for (int g = kHistoryLength / 4 - 1; g >= 1; --g)
        _mm256_storeu_pd(h + 4 * g, unwrapped4(_mm256_loadu_pd(h + 4 * g - 1), h0));
    // Element 0 is the sample itself; the unwrap leaves it alone.
    const __m256d moved = _mm256_permute4x64_pd(_mm256_loadu_pd(h), _MM_SHUFFLE(2, 1, 0, 0));
    _mm256_storeu_pd(h, _mm256_blend_pd(unwrapped4(moved, h0), h0, 0x1));
}

ORVO_WIDE void window_quotients(const double* h, int n, double* q) {
    const __m256d d = _mm256_set1_pd(static_cast<double>(n));
    for (int j = 0; j < n; j += 4) _mm256_storeu_pd(q + j, _mm256_div_pd(_mm256_loadu_pd(h + j), d));
}

}  // namespace wide
}  // namespace orvo

#endif
