// The history estimators and the unwrap written out one history and one
// term at a time, as the rules state them: the reference the fused forms of
// history.h are checked against, bit for bit. Test code only.
#ifndef ORVOMATH_TESTS_HISTORY_REFERENCE_H
#define ORVOMATH_TESTS_HISTORY_REFERENCE_H

#include "constants.h"

namespace orvo_test {

using orvo::kHistoryLength;
using orvo::kOneOver196;
using orvo::kPi;
using orvo::kTwoPi;

// Keeps every element within pi of element 0.
inline void unwrap_history(double (&h)[kHistoryLength]) {
    for (int j = 0; j < kHistoryLength; ++j) {
        if (h[j] - h[0] > kPi) h[j] -= kTwoPi;
        if (h[j] - h[0] < -kPi) h[j] += kTwoPi;
    }
}

// Sum over the newest n elements of (element / n).
inline double windowed_mean(const double (&h)[kHistoryLength], int n) {
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += h[j] / n;
    return sum;
}

// (elements 0..13 added, 14..27 subtracted) / 196: change per sample.
inline double half_difference_slope(const double (&h)[kHistoryLength]) {
    double sum = 0;
    for (int j = 0; j < 14; ++j) sum += h[j];
    for (int j = 14; j < kHistoryLength; ++j) sum -= h[j];
    return sum * kOneOver196;
}

// Weights 1..14..1 over elements 0..26, divided by 196; element 27 unused.
inline double triangular_mean(const double (&h)[kHistoryLength]) {
    double sum = 0;
    for (int j = 0; j < 14; ++j) sum += (j + 1) * h[j];
    for (int j = 14; j < 27; ++j) sum += (27 - j) * h[j];
    return sum * kOneOver196;
}

}  // namespace orvo_test

#endif
