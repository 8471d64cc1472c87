// Sample histories (element 0 newest) and the estimators over them.
#ifndef ORVOMATH_HISTORY_H
#define ORVOMATH_HISTORY_H

#include "constants.h"

namespace orvo {

// Shifts by one (oldest dropped) and stores the new sample in element 0.
template <int N>
inline void push_history(double (&h)[N], double sample) {
    for (int i = N - 1; i >= 1; --i) h[i] = h[i - 1];
    h[0] = sample;
}

// Shifts by one without writing element 0.
template <int N>
inline void shift_history(double (&h)[N]) {
    for (int i = N - 1; i >= 1; --i) h[i] = h[i - 1];
}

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

}  // namespace orvo

#endif
