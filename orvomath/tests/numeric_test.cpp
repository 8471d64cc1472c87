// Wrap, clamped arcsine and arccosine, absolute value.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "numeric.h"
#include "test_support.h"

namespace {

using namespace orvo;
using orvo_test::same_bits;

TEST(Wrap, IsOneStepWhereThatSufficesAndKeepsBothEnds) {
    struct Case {
        double in, out;
    } cases[] = {
        {3.2, 3.2 - 6.28318530717958},
        {-3.2, -3.2 + 6.28318530717958},
        {3.14159265358979, 3.14159265358979},
        {-3.14159265358979, -3.14159265358979},
        {9.42, 9.42 - 6.28318530717958},  // exactly one turn too far: one step, as ever
        {1.0, 1.0},
        {3.1415926535897931, 3.1415926535897931 - 6.28318530717958},  // the double nearest pi is above kPi
        // One step leaves these outside: the whole turns come off.
        {10.0, 10.0 - 6.28318530717958 - 6.28318530717958},
        {-10.0, -10.0 + 6.28318530717958 + 6.28318530717958},
        {1e6, std::fmod(1e6, 6.28318530717958) - 6.28318530717958},  // the remainder is 5.93
        {-1e6, std::fmod(-1e6, 6.28318530717958) + 6.28318530717958},
    };
    for (const Case& c : cases) EXPECT_TRUE(same_bits(wrap(c.in), c.out)) << c.in;
    EXPECT_TRUE(std::isnan(wrap(std::nan(""))));
    EXPECT_EQ(wrap(INFINITY), INFINITY);
}

TEST(Wrap, BringsAnyFiniteAngleIntoRange) {
    for (double x : {1e12, -1e12, 4.3e19, -1.9e12, 1e300, -1e308, DBL_MAX, -DBL_MAX, 123456.789}) {
        const double w = wrap(x);
        EXPECT_LE(std::fabs(w), 3.14159265358979) << x;
        // The same place on the circle, as far as the bits of x tell it.
        EXPECT_NEAR(std::remainder(std::fmod(x, 6.28318530717958) - w, 6.28318530717958), 0.0, 1e-15) << x;
    }
}

TEST(SafeAsin, ClampsToTheStoredHalfPi) {
    struct Case {
        double in, out;
    } cases[] = {
        {1.0, 1.570796326794895},
        {7.0, 1.570796326794895},
        {-1.0, -1.570796326794895},
        {-7.0, -1.570796326794895},
        {0.0, 0.0},
    };
    for (const Case& c : cases) EXPECT_TRUE(same_bits(safe_asin(c.in), c.out)) << c.in;
    EXPECT_TRUE(same_bits(safe_asin(0.5), std::atan(0.5 / std::sqrt(1 - 0.25))));
    EXPECT_NEAR(safe_asin(0.5), std::asin(0.5), 1e-15);
    EXPECT_TRUE(std::isnan(safe_asin(std::nan(""))));
}

TEST(SafeAcos, ClampsAndCoversBothSigns) {
    struct Case {
        double in, out;
    } cases[] = {
        {0.0, 1.570796326794895}, {1.0, 0.0}, {2.0, 0.0}, {-1.0, 3.14159265358979}, {-2.0, 3.14159265358979},
    };
    for (const Case& c : cases) EXPECT_TRUE(same_bits(safe_acos(c.in), c.out)) << c.in;
    EXPECT_TRUE(same_bits(safe_acos(0.5), std::atan(std::sqrt(1 - 0.25) / 0.5)));
    EXPECT_NEAR(safe_acos(0.5), std::acos(0.5), 1e-15);
    EXPECT_TRUE(same_bits(safe_acos(-0.5), 3.14159265358979 + std::atan(std::sqrt(1 - 0.25) / -0.5)));
    EXPECT_NEAR(safe_acos(-0.5), std::acos(-0.5), 1e-14);
    EXPECT_TRUE(same_bits(safe_acos(std::nan("")), 1.570796326794895));
}

TEST(AbsValue, NegatesBelowZeroOnly) {
    EXPECT_EQ(abs_value(-2.5), 2.5);
    EXPECT_EQ(abs_value(2.5), 2.5);
    EXPECT_TRUE(same_bits(abs_value(-0.0), -0.0));  // -0 >= 0 holds, so it is returned as is
    EXPECT_EQ(abs_value(-std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

}  // namespace
