#include "sim_degrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct DegreeCase {
    float radians;
    float degrees;
};

// Values given with the conversion's definition.
const DegreeCase STATED[] = {
    {1.0f, 57.2957763671875f},     {0.5f, 28.64788818359375f},      {3.2f, -176.65350341796875f},
    {-3.2f, 176.65350341796875f},  {6.3f, 0.963409423828125f},      {10.0f, -147.042236328125f},  // two subtractions
    {3.1415927410125732f, 180.0f}, {-3.1415927410125732f, -180.0f},
};

TEST(ToSimDegrees, StatedValuesExactly) {
    for (const DegreeCase& c : STATED) {
        EXPECT_EQ(ToSimDegrees(c.radians), c.degrees) << "radians " << c.radians;
    }
}

TEST(ToSimDegrees, NegationIsExactBySymmetry) {
    for (const DegreeCase& c : STATED) {
        EXPECT_EQ(ToSimDegrees(-c.radians), -c.degrees) << "radians " << -c.radians;
    }
}

TEST(ToSimDegrees, SignedZeroAndNaNPassThrough) {
    EXPECT_EQ(ToSimDegrees(0.0f), 0.0f);
    EXPECT_FALSE(std::signbit(ToSimDegrees(0.0f)));
    EXPECT_TRUE(std::signbit(ToSimDegrees(-0.0f)));
    EXPECT_TRUE(std::isnan(ToSimDegrees(std::numeric_limits<float>::quiet_NaN())));
}

TEST(ToSimDegrees, InfinitiesGiveNaN) {
    EXPECT_TRUE(std::isnan(ToSimDegrees(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(ToSimDegrees(-std::numeric_limits<float>::infinity())));
    // A finite angle whose degree value overflows single precision.
    EXPECT_TRUE(std::isnan(ToSimDegrees(std::numeric_limits<float>::max())));
}

float DegreeValue(float radians) {
    return static_cast<float>(static_cast<double>(radians) / 3.1415927410125732 * 180.0);
}

// Radians whose single-precision degree value is exactly `degrees`, found
// among the floats next to the plain quotient; 0 if none is.
float RadiansFor(double degrees) {
    float r = static_cast<float>(degrees * 3.1415927410125732 / 180.0);
    for (int i = 0; i < 8; ++i) r = std::nextafter(r, -std::numeric_limits<float>::infinity());
    for (int i = 0; i < 16; ++i, r = std::nextafter(r, std::numeric_limits<float>::infinity())) {
        if (DegreeValue(r) == degrees) return r;
    }
    return 0.0f;
}

TEST(ToSimDegrees, HugeValuesAreReducedAtOnce) {
    // 2^34 + 2048 degrees: a step of 360 no longer changes the value. 2^34 mod
    // 360 is 304 (360 * 47721858 = 17179868880) and 2048 mod 360 is 248, so
    // the value is 552 - 360 = 192 past a whole turn, i.e. -168.
    const double degrees = 17179869184.0 + 2048.0;
    const float r = RadiansFor(degrees);
    ASSERT_EQ(DegreeValue(r), degrees);
    EXPECT_EQ(ToSimDegrees(r), -168.0f);
    EXPECT_EQ(ToSimDegrees(-r), 168.0f);
}

TEST(ToSimDegrees, LargeValuesStillSteppingEndInRange) {
    // 2^32 - 256 degrees: steps of 360 still move the value, so the stepping runs.
    const float r = RadiansFor(4294967296.0 - 256.0);
    ASSERT_EQ(DegreeValue(r), 4294967296.0 - 256.0);
    const float d = ToSimDegrees(r);
    EXPECT_GE(d, -180.0f);
    EXPECT_LE(d, 180.0f);
}

TEST(ToSimDegrees, ResultAlwaysInRangeAndCongruent) {
    for (int i = -20000; i <= 20000; ++i) {
        const float r = static_cast<float>(i) * 0.01f;
        const float d = ToSimDegrees(r);
        ASSERT_GE(d, -180.0f) << r;
        ASSERT_LE(d, 180.0f) << r;
        const double whole = static_cast<double>(r) / 3.1415927410125732 * 180.0;
        const double turns = (whole - d) / 360.0;
        ASSERT_NEAR(turns, std::round(turns), 1e-4) << r;
    }
}

}  // namespace
