/*
 * Checks how head angles in radians become camera angles in degrees, and when the result may be
 * sent. Table rows go through CameraAttitudeFromHead and then IsSendable, and sendable results
 * must also lie within 180 degrees either way. A second test turns one axis at a time to pin down
 * the signs.
 */
#include "camera_attitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
const float MAX = std::numeric_limits<float>::max();

struct HeadCase {
    const char* what;
    float yaw, pitch, roll;  // radians
    bool sendable;
};

// A degree is reached by multiplying by about 57.3: 3.4e38 then passes the largest float, about
// 3.4e38, and is refused, while 1e36 gives about 5.7e37 and still fits.
const HeadCase CASES[] = {
    {"level", 0.0f, 0.0f, 0.0f, true},
    {"ordinary", 0.25f, -0.125f, 0.0625f, true},
    {"NaN yaw", NaN, 0.5f, 0.5f, false},
    {"-NaN pitch", 0.25f, -NaN, 0.5f, false},
    {"+inf roll", 0.25f, 0.5f, INF, false},
    {"-inf yaw", -INF, 0.5f, 0.5f, false},
    {"3.4e38 pitch: degrees overflow", 0.25f, 3.4e38f, 0.5f, false},
    {"-3.4e38 roll", 0.25f, 0.5f, -3.4e38f, false},
    {"largest float yaw", MAX, 0.0f, 0.0f, false},
    {"1e30: huge but finite in degrees", 1e30f, 0.5f, 0.5f, true},
    {"1e36: the largest decade still finite", 0.0f, 1e36f, 0.0f, true},
};

TEST(CameraAttitude, SendableOnlyWhenEveryAngleIsFinite) {
    for (const HeadCase& c : CASES) {
        const CameraAttitude view = CameraAttitudeFromHead(c.yaw, c.pitch, c.roll);
        EXPECT_EQ(IsSendable(view), c.sendable) << c.what;
        // Rows that are not sendable skip the range check, because a NaN compares false and would
        // fail EXPECT_LE.
        if (c.sendable) {
            EXPECT_LE(std::fabs(view.heading), 180.0f) << c.what;
            EXPECT_LE(std::fabs(view.pitch), 180.0f) << c.what;
            EXPECT_LE(std::fabs(view.bank), 180.0f) << c.what;
        }
    }
}

TEST(CameraAttitude, HeadingAndBankAreNegatedPitchIsNot) {
    const CameraAttitude yawed = CameraAttitudeFromHead(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(yawed.heading, -57.2957763671875f);
    const CameraAttitude rolled = CameraAttitudeFromHead(0.0f, 0.0f, 0.5f);
    EXPECT_EQ(rolled.bank, -28.64788818359375f);
    const CameraAttitude pitched = CameraAttitudeFromHead(0.0f, 0.5f, 0.0f);
    EXPECT_EQ(pitched.pitch, 28.64788818359375f);
    // Negating a zero yaw can give -0.0f, which compares equal to 0.0f, so the sign of zero is not
    // tested here.
    EXPECT_EQ(pitched.heading, 0.0f);
    EXPECT_EQ(pitched.bank, 0.0f);
}

}  // namespace
