// The fused history helpers (several histories or several steps in one
// pass) give exactly the bits of the one-history, one-step helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "history.h"
#include "lanes.h"
#include "history_reference.h"
#include "test_support.h"

namespace {

using namespace orvo;
using orvo_test::half_difference_slope;
using orvo_test::same_bits;
using orvo_test::triangular_mean;
using orvo_test::unwrap_history;
using orvo_test::windowed_mean;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double signaling_nan() {
    const uint64_t bits = 0x7ff0000000000001ull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Lcg {
    uint32_t s;
    double next(double lo, double hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * (static_cast<double>(s >> 8) * (1.0 / 16777216.0));
    }
};

// Histories whose elements lie around, on and beyond the unwrap limits of
// the sample, with the values that compare false or propagate.
void fill_history(double (&h)[kHistoryLength], double sample, uint32_t seed) {
    Lcg rng{seed};
    for (double& x : h) x = sample + rng.next(-9.5, 9.5);
    h[1] = sample + kPi;
    h[2] = sample - kPi;
    h[3] = std::nextafter(sample + kPi, kInf);
    h[4] = std::nextafter(sample - kPi, -kInf);
    h[5] = -0.0;
    h[6] = kNaN;
    h[7] = signaling_nan();
    h[8] = kInf;
    h[9] = -kInf;
    h[10] = sample + 3 * kTwoPi;
}

TEST(FusedHistory, PushUnwrappedEqualsPushThenUnwrap) {
    const double samples[] = {0.0, -0.0, 0.5, 3.1, -3.14159265358979, 3.14159265358979, 1e300, kInf, -kInf, kNaN};
    uint32_t seed = 7;
    for (double sample : samples) {
        for (int round = 0; round < 20; ++round, ++seed) {
            double a[kHistoryLength], b[kHistoryLength];
            fill_history(a, sample, seed);
            std::memcpy(b, a, sizeof a);
            push_history(a, sample);
            unwrap_history(a);
            push_unwrapped(b, sample);
            for (int j = 0; j < kHistoryLength; ++j)
                ASSERT_TRUE(same_bits(a[j], b[j])) << "sample " << sample << " seed " << seed << " element " << j;
        }
    }
}

// Four histories (one per lane) and two (quotients four at a time, then
// paired), on the processor's kernels and on the scalar ones.
TEST(FusedHistory, MeansAndSlopesEqualTheSingleEstimators) {
    for (const bool scalar : {false, true}) {
        SCOPED_TRACE(scalar ? "scalar kernels" : "kernels of this processor");
        orvo::force_scalar_lanes(scalar);
        Lcg rng{99};
        for (int n = 1; n <= kHistoryLength; ++n) {
            double h[4][kHistoryLength];
            for (auto& row : h)
                for (double& x : row) x = rng.next(-4, 4);
            h[2][n - 1] = kNaN;  // one history with a non-finite value inside the window
            h[3][27] = -kInf;
            h[1][n % 4] = -0.0;
            double mean[4], slope[4], mean2[2], slope2[2];
            means_and_slopes<4>({h[0], h[1], h[2], h[3]}, n, mean, slope);
            means_and_slopes<2>({h[2], h[1]}, n, mean2, slope2);
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(same_bits(mean[k], windowed_mean(h[k], n))) << "n " << n << " history " << k;
                EXPECT_TRUE(same_bits(slope[k], half_difference_slope(h[k]))) << "n " << n << " history " << k;
            }
            for (int k = 0; k < 2; ++k) {
                const int of = k == 0 ? 2 : 1;
                EXPECT_TRUE(same_bits(mean2[k], windowed_mean(h[of], n))) << "two: n " << n << " history " << of;
                EXPECT_TRUE(same_bits(slope2[k], half_difference_slope(h[of]))) << "two: n " << n << " history " << of;
            }
        }
    }
    orvo::force_scalar_lanes(false);
}

// Six histories (four lanes and a pair in one pass) and three (a group of
// four repeating the last), on the processor's kernels and on the scalar ones.
TEST(FusedHistory, TriangularMeansEqualTheSingleEstimator) {
    for (const bool scalar : {false, true}) {
        SCOPED_TRACE(scalar ? "scalar kernels" : "kernels of this processor");
        orvo::force_scalar_lanes(scalar);
        Lcg rng{5};
        for (int round = 0; round < 50; ++round) {
            double h[6][kHistoryLength];
            for (auto& row : h)
                for (double& x : row) x = rng.next(-0.05, 0.05) * (round + 1);
            h[round % 6][round % 27] = round % 2 ? kNaN : -0.0;
            double mean[6], mean3[3];
            triangular_means<6>({h[0], h[1], h[2], h[3], h[4], h[5]}, mean);
            triangular_means<3>({h[5], h[4], h[3]}, mean3);
            for (int k = 0; k < 6; ++k)
                EXPECT_TRUE(same_bits(mean[k], triangular_mean(h[k]))) << "round " << round << " history " << k;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(same_bits(mean3[k], triangular_mean(h[5 - k]))) << "three: round " << round << " " << k;
        }
    }
    orvo::force_scalar_lanes(false);
}

}  // namespace
