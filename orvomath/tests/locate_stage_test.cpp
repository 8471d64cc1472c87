// Locate_Calc: world-frame linear acceleration with gravity removed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "orvomath.h"
#include "euler_rotation.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;
using orvo_test::same_bits;

using Vec = orvo_testkit::Vec3;

// Writes the orientation straight into the record, so Locate_Calc can be called alone, without the
// stages that normally work the angles out. Angles are in radians and the reading is in units of
// gravity.
TrackerState posed(int32_t mode, double roll, double pitch, double yaw, Vec reading) {
    TrackerState s = make_state(mode, orvo_test::kAllOptions);
    s.orient_roll = roll;
    s.orient_pitch = pitch;
    s.orient_yaw = yaw;
    s.acc_x = reading.x;
    s.acc_y = reading.y;
    s.acc_z = reading.z;
    return s;
}

TEST(LocateCalc, FullRotationKnownCases) {
    // At rest and level the sensor reads -1 on z, and the stage adds 1 after rotating. In the last
    // case, roll 0.5 turns (0, 0, -1) into (0, sin 0.5, -cos 0.5), so y is 0.479 and z is 1 -
    // 0.878 = 0.122.
    struct Case {
        double roll, pitch, yaw;
        Vec reading, expected;
    } cases[] = {
        {0, 0, 0, {0, 0, -1}, {0, 0, 0}},
        {0, 0, 0, {0.1, 0.2, -1}, {0.1, 0.2, 0}},
        {0.5, 0, 0, {0, 0, -1}, {0, 0.479425538604203, 0.12241743810962724}},
    };
    for (int32_t mode : {ORVO_MODE_511, ORVO_MODE_1023}) {
        for (const Case& c : cases) {
            TrackerState s = posed(mode, c.roll, c.pitch, c.yaw, c.reading);
            EXPECT_EQ(Locate_Calc(&s), &s);
            EXPECT_NEAR(s.loc_acc_x, c.expected.x, 1e-15) << mode << " " << c.roll;
            EXPECT_NEAR(s.loc_acc_y, c.expected.y, 1e-15) << mode << " " << c.roll;
            EXPECT_NEAR(s.loc_acc_z, c.expected.z, 1e-15) << mode << " " << c.roll;
        }
    }
}

// A reading of gravity plus a linear acceleration a (world axes) is
// R^T (a - (0, 0, 1)); the stage recovers a in every pose.
TEST(LocateCalc, FullRotationRecoversLinearAcceleration) {
    // The poses include a nearly inverted roll, pitches close to a quarter turn and a heading just
    // short of pi, where a wrong sign or a swapped axis can't cancel out.
    const double angles[][3] = {{0.3, 0.5, 1.0}, {-1.2, 0.9, -2.5}, {2.8, -1.3, 0.4}, {0, 0, 3.1}};
    const Vec accels[] = {{0, 0, 0}, {0.3, -0.2, 0.1}, {-1.5, 0.0, 2.0}};
    for (const auto& a : angles) {
        const orvo_testkit::Mat3 r = orvo_testkit::primary_rotation(a[0], a[1], a[2]);
        for (const Vec& lin : accels) {
            TrackerState s =
                posed(ORVO_MODE_1023, a[0], a[1], a[2], orvo_testkit::to_body(r, {lin.x, lin.y, lin.z - 1.0}));
            Locate_Calc(&s);
            EXPECT_NEAR(s.loc_acc_x, lin.x, 1e-14) << a[0];
            EXPECT_NEAR(s.loc_acc_y, lin.y, 1e-14) << a[0];
            EXPECT_NEAR(s.loc_acc_z, lin.z, 1e-14) << a[0];
        }
    }
}

TEST(LocateCalc, TwoAxisFormLeavesZAlone) {
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_223}) {
        TrackerState s = posed(mode, 0, 0, 0, {0.1, 0.2, 5.0});
        // The preset value must come back unchanged, which shows that z is neither computed nor
        // cleared. At zero angles the sines are 0 and the cosines 1, so x and y can be compared
        // exactly.
        s.loc_acc_z = 0.75;
        EXPECT_EQ(Locate_Calc(&s), &s);
        EXPECT_EQ(s.loc_acc_x, 0.1);
        EXPECT_EQ(s.loc_acc_y, 0.2);
        EXPECT_EQ(s.loc_acc_z, 0.75);

        // Gravity alone at roll 0.3, pitch 0.5 gives nothing.
        s = posed(mode, 0.3, 0.5, 1.0, {std::sin(0.5), -std::sin(0.3) * std::cos(0.5), 0});
        // The z reading is 0 here, although gravity in this pose would give about -0.838. The zero
        // result therefore shows that gravity is taken out of x and y from roll and pitch alone,
        // with no need for acc_z.
        Locate_Calc(&s);
        EXPECT_NEAR(s.loc_acc_x, 0.0, 1e-16);
        EXPECT_NEAR(s.loc_acc_y, 0.0, 1e-16);
    }
}

// Level, the two-axis form turns a horizontal acceleration by the heading.
TEST(LocateCalc, TwoAxisFormTurnsByHeading) {
    // This heading lies in the second quadrant, with a negative cosine and a positive sine, so a
    // mistaken sign in either term changes the result.
    const double yaw = 2.2;
    const orvo_testkit::Mat3 r = orvo_testkit::primary_rotation(0, 0, yaw);
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_223}) {
        TrackerState s = posed(mode, 0, 0, yaw, orvo_testkit::to_body(r, {0.3, -0.2, -1.0}));
        Locate_Calc(&s);
        EXPECT_NEAR(s.loc_acc_x, 0.3, 1e-15);
        EXPECT_NEAR(s.loc_acc_y, -0.2, 1e-15);
    }
}

TEST(LocateCalc, OtherModesWriteNothing) {
    for (int32_t mode : {300, 0, 224, 1024}) {
        TrackerState s = posed(mode, 0.3, 0.5, 1.0, {0.1, 0.2, -1});
        orvo_test::fill_reserved(s, 0x5a);
        s.loc_acc_x = 7;
        s.loc_acc_y = 8;
        s.loc_acc_z = 9;
        // Taken after the last setup write, so the byte comparison covers the inputs, the three
        // preset outputs and the reserved areas together.
        const TrackerState before = s;
        EXPECT_EQ(Locate_Calc(&s), &s);
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << mode;
    }
}

}  // namespace
