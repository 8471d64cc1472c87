// Sample histories: shift, unwrap and the three estimators.
#include <gtest/gtest.h>

#include "history.h"
#include "history_reference.h"
#include "test_support.h"

namespace {

using namespace orvo;
using orvo_test::half_difference_slope;
using orvo_test::triangular_mean;
using orvo_test::unwrap_history;
using orvo_test::windowed_mean;

// Checks push_history and the reference unwrap and estimators on arrays small enough to work out
// by hand. Element 0 is the newest sample throughout, which gives the slope its sign and the
// unwrap its anchor.
TEST(History, PushDropsTheOldestAndStoresTheNewestFirst) {
    double h[10];
    for (int i = 0; i < 10; ++i) h[i] = i;
    push_history(h, -1.0);
    EXPECT_EQ(h[0], -1.0);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(h[i], i - 1);
}

// -3.1 lies 6.2 below 3.1, more than pi, so a turn is added and it becomes 3.183; the newest
// element never moves.
TEST(History, UnwrapKeepsEveryElementWithinPiOfTheNewest) {
    double h[28];
    for (int i = 0; i < 28; ++i) h[i] = -3.1;
    h[0] = 3.1;
    unwrap_history(h);
    EXPECT_EQ(h[0], 3.1);
    for (int i = 1; i < 28; ++i) EXPECT_EQ(h[i], -3.1 + 6.28318530717958) << i;

    for (int i = 0; i < 28; ++i) h[i] = 3.1;
    h[0] = -3.12;
    unwrap_history(h);
    for (int i = 1; i < 28; ++i) EXPECT_EQ(h[i], 3.1 - 6.28318530717958) << i;
}

TEST(History, EstimatorsOfKnownShapes) {
    double ramp[28], constant[28];
    for (int j = 0; j < 28; ++j) {
        ramp[j] = -0.01 * j;
        constant[j] = 0.25;
    }
    // The newer half sums to -0.91 and the older to -2.87; their difference, 1.96, over 196 gives
    // 0.01 per sample.
    EXPECT_NEAR(half_difference_slope(ramp), 0.01, 1e-15);
    EXPECT_EQ(half_difference_slope(constant), 0.0);
    EXPECT_NEAR(triangular_mean(constant), 0.25, 1e-15);
    EXPECT_NEAR(windowed_mean(ramp, 3), -0.01, 1e-15);
    EXPECT_EQ(windowed_mean(ramp, 1), 0.0);
}

// A single non-zero element isolates its weight, which allows exact comparison.
TEST(History, TriangularMeanIgnoresElement27AndWeighsTheMiddleMost) {
    double h[28] = {};
    h[27] = 1000.0;
    EXPECT_EQ(triangular_mean(h), 0.0);
    h[13] = 1.0;  // weight 14
    EXPECT_EQ(triangular_mean(h), 14 * 0.00510204081632653);
    h[13] = 0.0;
    h[14] = 1.0;  // weight 13
    EXPECT_EQ(triangular_mean(h), 13 * 0.00510204081632653);
}

}  // namespace
