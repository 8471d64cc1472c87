// Sample histories (element 0 newest) and the estimators over them.
#ifndef ORVOMATH_HISTORY_H
#define ORVOMATH_HISTORY_H

#include <cstring>

#include "constants.h"
#include "lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo {

#if ORVO_WIDE_LANES
namespace wide {
// push_history and push_unwrapped of 28-element histories, and
// window_quotients, in 4-wide lanes (wide_history.cpp).
void push_history(double (&h)[kHistoryLength], double sample);
void push_unwrapped(double (&h)[kHistoryLength], double sample);
void window_quotients(const double* h, int n, double* q);
// The estimators of four or of two histories at once, lane k for history k
// (the triangular means also of six: four lanes and a pair side by side).
void means_and_slopes(const double* const (&h)[4], int n, double (&mean)[4], double (&slope)[4]);
void means_and_slopes(const double* const (&h)[2], int n, double (&mean)[2], double (&slope)[2]);
void triangular_means(const double* const (&h)[4], double (&mean)[4]);
void triangular_means(const double* const (&h)[2], double (&mean)[2]);
void triangular_means(const double* const (&h)[6], double (&mean)[6]);
}  // namespace wide

// Runs a lane kernel over K histories (K at least 2): four at a time while
// three or more are left (a group of three repeats its last history in the
// fourth lane), then two.
template <int K, int First = 0, typename Kernel>
inline void in_lane_groups(const double* const (&h)[K], Kernel kernel) {
    static_assert(K >= 2, "one history takes the scalar sums");
    if constexpr (K - First >= 3) {
        const double* group[4];
        for (int i = 0; i < 4; ++i) group[i] = h[First + i < K ? First + i : K - 1];
        kernel(group, First);
        in_lane_groups<K, First + 4>(h, kernel);
    } else if constexpr (K - First == 2) {
        const double* group[2] = {h[First], h[First + 1]};
        kernel(group, First);
    }
}
#endif

// Shifts by one without writing element 0: element i takes element i - 1
// (one block move, the same copies as moving them one by one from the top).
template <int N>
inline void shift_history(double (&h)[N]) {
#if ORVO_WIDE_LANES
    if constexpr (N == kHistoryLength) {
        if (wide_lanes()) return wide::push_history(h, h[0]);  // element 0 written with its own value
    }
#endif
    std::memmove(h + 1, h, (N - 1) * sizeof(double));
}

// Shifts by one (oldest dropped) and stores the new sample in element 0.
template <int N>
inline void push_history(double (&h)[N], double sample) {
#if ORVO_WIDE_LANES
    if constexpr (N == kHistoryLength) {
        if (wide_lanes()) return wide::push_history(h, sample);
    }
#endif
    shift_history(h);
    h[0] = sample;
}

// The unwrap of one element against the newest sample h0.
inline double unwrapped(double x, double h0) {
    if (x - h0 > kPi) x -= kTwoPi;
    if (x - h0 < -kPi) x += kTwoPi;
    return x;
}

#if defined(__SSE2__)
// unwrapped on two elements at once. The selects pick the bits of either
// the element or its adjusted value, exactly as the branches do.
inline __m128d unwrapped_pair(__m128d x, __m128d h0) {
    const __m128d pi = _mm_set1_pd(kPi);
    const __m128d minus_pi = _mm_set1_pd(-kPi);
    const __m128d two_pi = _mm_set1_pd(kTwoPi);
    __m128d take = _mm_cmpgt_pd(_mm_sub_pd(x, h0), pi);
    x = _mm_or_pd(_mm_and_pd(take, _mm_sub_pd(x, two_pi)), _mm_andnot_pd(take, x));
    take = _mm_cmplt_pd(_mm_sub_pd(x, h0), minus_pi);
    return _mm_or_pd(_mm_and_pd(take, _mm_add_pd(x, two_pi)), _mm_andnot_pd(take, x));
}
#endif

// push_history followed by the unwrap (every element within pi of element
// 0: more than pi above it, 2 pi off; then more than pi below it, 2 pi on), in one pass from the oldest
// element down. Element 0 is left alone by the unwrap (its difference to
// itself is 0, or NaN), so the others are unwrapped against the new sample
// as they move.
inline void push_unwrapped(double (&h)[kHistoryLength], double sample) {
    static_assert(kHistoryLength % 2 == 0, "pairs of elements");
#if ORVO_WIDE_LANES
    if (wide_lanes()) return wide::push_unwrapped(h, sample);
#endif
#if defined(__SSE2__)
    // Elements i and i + 1 take the old i - 1 and i; both are read before
    // this pair or any later (lower) one is written.
    const __m128d h0 = _mm_set1_pd(sample);
    for (int i = kHistoryLength - 2; i >= 2; i -= 2) _mm_storeu_pd(h + i, unwrapped_pair(_mm_loadu_pd(h + i - 1), h0));
    h[1] = unwrapped(h[0], sample);
#else
    for (int i = kHistoryLength - 1; i >= 1; --i) h[i] = unwrapped(h[i - 1], sample);
#endif
    h[0] = sample;
}

// Adds element j / n of each history, for j from 0 to n - 1 in that order,
// to m[k]. One history has its divisions done four at a time where the
// wide lanes run (several run side by side in the lane kernels instead).
template <int K>
inline void add_window_terms(const double* const (&h)[K], int n, double (&m)[K]) {
#if ORVO_WIDE_LANES
    if constexpr (K == 1) {
        if (wide_lanes()) {
            double q[kHistoryLength];
            wide::window_quotients(h[0], n, q);
            for (int j = 0; j < n; ++j) m[0] += q[j];
            return;
        }
    }
#endif
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < K; ++k) m[k] += h[k][j] / n;
}

// Windowed means over the newest n elements (the sum over j < n of
// element j / n) and half-difference slopes ((elements 0..13 added, 14..27
// subtracted) / 196) of K histories at once. Each sum adds its terms in
// index order; the K independent sums only run side by side.
template <int K>
inline void means_and_slopes(const double* const (&h)[K], int n, double (&mean)[K], double (&slope)[K]) {
#if ORVO_WIDE_LANES
    if constexpr (K >= 2) {
        if (wide_lanes()) {
            in_lane_groups(h, [&](const auto& group, int first) {
                constexpr int kLanes = sizeof group / sizeof group[0];
                double m[kLanes], d[kLanes];
                wide::means_and_slopes(group, n, m, d);
                for (int i = 0; i < kLanes && first + i < K; ++i) {
                    mean[first + i] = m[i];
                    slope[first + i] = d[i];
                }
            });
            return;
        }
    }
#endif
    double m[K], d[K];
    for (int k = 0; k < K; ++k) m[k] = d[k] = 0;
    add_window_terms(h, n, m);
    for (int j = 0; j < 14; ++j)
        for (int k = 0; k < K; ++k) d[k] += h[k][j];
    for (int j = 14; j < kHistoryLength; ++j)
        for (int k = 0; k < K; ++k) d[k] -= h[k][j];
    for (int k = 0; k < K; ++k) {
        mean[k] = m[k];
        slope[k] = d[k] * kOneOver196;
    }
}

// Weights 1..14..1 of the triangular mean over elements 0..26.
constexpr double kTriangularWeight[27] = {1,  2,  3,  4,  5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                          13, 12, 11, 10, 9, 8, 7, 6, 5, 4,  3,  2,  1};

// Triangular means of K histories at once: weights 1..14..1 over elements
// 0..26 (element 27 unused), added in rising index, divided by 196; the K
// sums run side by side.
template <int K>
inline void triangular_means(const double* const (&h)[K], double (&mean)[K]) {
#if ORVO_WIDE_LANES
    if constexpr (K == 6) {
        if (wide_lanes()) return wide::triangular_means(h, mean);
    }
    if constexpr (K >= 2) {
        if (wide_lanes()) {
            in_lane_groups(h, [&](const auto& group, int first) {
                constexpr int kLanes = sizeof group / sizeof group[0];
                double m[kLanes];
                wide::triangular_means(group, m);
                for (int i = 0; i < kLanes && first + i < K; ++i) mean[first + i] = m[i];
            });
            return;
        }
    }
#endif
    double sum[K];
    for (int k = 0; k < K; ++k) sum[k] = 0;
    for (int j = 0; j < 27; ++j)
        for (int k = 0; k < K; ++k) sum[k] += kTriangularWeight[j] * h[k][j];
    for (int k = 0; k < K; ++k) mean[k] = sum[k] * kOneOver196;
}

}  // namespace orvo

#endif
