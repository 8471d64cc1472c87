// Frames and conventions against hand-made rotations: static attitudes all
// round the sphere (upside down and +-90 deg pitch included), the Euler
// angles of hand-made quaternions.
#include <gtest/gtest.h>

#include <limits>

#include "ahrs_sim.h"

using namespace ahrs_test;

namespace {

struct Attitude {
    double roll_deg, pitch_deg, yaw_deg;
};

class StaticAttitude : public ::testing::TestWithParam<Attitude> {};

// The body held still in a hand-made attitude: from its first sample the
// estimate is that attitude (9-axis), and after 10 s it still is.
TEST_P(StaticAttitude, EstimateIsTheHeldAttitude) {
    const Attitude a = GetParam();
    Body body;
    body.r = from_euler(a.roll_deg * kDeg, a.pitch_deg * kDeg, a.yaw_deg * kDeg);
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    int used = orvoahrs_update(&ahrs, g, acc, mag, 0.0);
    EXPECT_TRUE(used & ORVOAHRS_INITIALISED);
    EXPECT_TRUE(used & ORVOAHRS_HEADING_SET);
    EXPECT_LT(angle_between(estimate(ahrs), body.r), 1e-5);
    for (int k = 0; k < 1000; ++k) orvoahrs_update(&ahrs, g, acc, mag, 0.0);
    EXPECT_LT(angle_between(estimate(ahrs), body.r), 1e-5);

    // Body x forward: the quaternion turns it into R's first column.
    double q[4];
    orvoahrs_quaternion(&ahrs, q);
    Mat r = from_quat(q);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i][0], body.r[i][0], 1e-8);

    // The angles, where they are defined (away from +-90 deg pitch).
    if (std::fabs(a.pitch_deg) < 89.0) {
        double roll, pitch, yaw;
        orvoahrs_euler(&ahrs, &roll, &pitch, &yaw);
        EXPECT_NEAR(roll / kDeg, a.roll_deg, 1e-5);
        EXPECT_NEAR(pitch / kDeg, a.pitch_deg, 1e-5);
        EXPECT_NEAR(yaw / kDeg, a.yaw_deg, 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(AllRound, StaticAttitude,
                         ::testing::Values(Attitude{0, 0, 0}, Attitude{30, 0, 0}, Attitude{0, 30, 0},
                                           Attitude{0, 0, 30}, Attitude{-20, 40, -120}, Attitude{170, -10, 100},
                                           Attitude{180, 0, 0},   // upside down
                                           Attitude{180, 0, 90},  // upside down, facing east
                                           Attitude{0, 0, 180},   // facing south
                                           Attitude{10, 90, 0},   // nose straight up
                                           Attitude{0, -90, 45},  // nose straight down
                                           Attitude{-50, 89.5, 60}, Attitude{120, -89.9, -170}));

// The primary-frame angles of hand-made quaternions: q = qz(yaw) qy(pitch) qx(roll).
TEST(Euler, AnglesOfHandMadeQuaternions) {
    const Attitude cases[] = {{0, 0, 0},      {10, 0, 0},         {0, 10, 0},   {0, 0, 10},     {-170, 20, 179},
                              {45, -60, -90}, {179.9, 0, -179.9}, {5, 89.9, 0}, {-5, -89.9, 30}};
    for (const Attitude& c : cases) {
        double hr = 0.5 * c.roll_deg * kDeg, hp = 0.5 * c.pitch_deg * kDeg, hy = 0.5 * c.yaw_deg * kDeg;
        // Hamilton product of the three axis quaternions, written out
        double qx[4] = {std::cos(hr), std::sin(hr), 0, 0}, qy[4] = {std::cos(hp), 0, std::sin(hp), 0},
               qz[4] = {std::cos(hy), 0, 0, std::sin(hy)};
        double t[4] = {qy[0] * qx[0], qy[0] * qx[1], qy[2] * qx[0], -qy[2] * qx[1]};
        double q[4] = {qz[0] * t[0] - qz[3] * t[3], qz[0] * t[1] - qz[3] * t[2], qz[0] * t[2] + qz[3] * t[1],
                       qz[0] * t[3] + qz[3] * t[0]};
        // the same rotation as the matrix product
        Mat r = from_quat(q), m = from_euler(c.roll_deg * kDeg, c.pitch_deg * kDeg, c.yaw_deg * kDeg);
        ASSERT_LT(angle_between(r, m), 1e-9);
        double roll, pitch, yaw;
        orvoahrs_quaternion_to_euler(q, &roll, &pitch, &yaw);
        double tol = std::fabs(c.pitch_deg) > 89 ? 1e-5 : 1e-10;
        EXPECT_NEAR(roll / kDeg, c.roll_deg, tol) << c.roll_deg << " " << c.pitch_deg << " " << c.yaw_deg;
        EXPECT_NEAR(pitch / kDeg, c.pitch_deg, tol);
        EXPECT_NEAR(yaw / kDeg, c.yaw_deg, tol);
        // -q is the same attitude
        double nq[4] = {-q[0], -q[1], -q[2], -q[3]};
        double roll2, pitch2, yaw2;
        orvoahrs_quaternion_to_euler(nq, &roll2, &pitch2, &yaw2);
        EXPECT_EQ(roll, roll2);
        EXPECT_EQ(pitch, pitch2);
        EXPECT_EQ(yaw, yaw2);
    }
}

// Any scale gives the angles of the unit quaternion: squares that would
// overflow or vanish included. Infinite components are the direction; a NaN
// or an all-zero quaternion gives the identity's angles.
TEST(Euler, AnyScaleAndNonFinite) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double h = std::sqrt(0.5);
    const double unit[4] = {0.8, 0.3, -0.4, 0.33};  // all three angles well away from 0 and 90 deg
    double r0, p0, y0;
    orvoahrs_quaternion_to_euler(unit, &r0, &p0, &y0);
    for (double scale : {1e200, 1e-200, 1e300, 1e-305, 1e150}) {
        double q[4] = {unit[0] * scale, unit[1] * scale, unit[2] * scale, unit[3] * scale};
        double r, p, y;
        orvoahrs_quaternion_to_euler(q, &r, &p, &y);
        EXPECT_NEAR(r, r0, 1e-12) << scale;
        EXPECT_NEAR(p, p0, 1e-12) << scale;
        EXPECT_NEAR(y, y0, 1e-12) << scale;
    }
    const struct {
        double q[4];
        double like[4];  // the unit quaternion whose angles it gives
    } cases[] = {
        {{inf, 0, 0, 0}, {1, 0, 0, 0}},         {{1e200, 1e200, 0, 0}, {h, h, 0, 0}}, {{-inf, 3, 0, 0}, {1, 0, 0, 0}},
        {{inf, inf, 0, 0}, {h, h, 0, 0}},       {{1, 0, -inf, 0}, {0, 0, 1, 0}},      {{0, 0, 0, inf}, {0, 0, 0, 1}},
        {{nan, 0, 0, 0}, {1, 0, 0, 0}},         {{inf, nan, 0, 0}, {1, 0, 0, 0}},     {{0, 0, 0, 0}, {1, 0, 0, 0}},
        {{1e-200, 1e-200, 0, 0}, {h, h, 0, 0}},
    };
    for (const auto& c : cases) {
        double r, p, y, rl, pl, yl;
        orvoahrs_quaternion_to_euler(c.q, &r, &p, &y);
        orvoahrs_quaternion_to_euler(c.like, &rl, &pl, &yl);
        SCOPED_TRACE(testing::Message() << c.q[0] << " " << c.q[1] << " " << c.q[2] << " " << c.q[3]);
        EXPECT_NEAR(r, rl, 1e-12);
        EXPECT_NEAR(p, pl, 1e-12);
        EXPECT_NEAR(y, yl, 1e-12);
    }
    // (h, h, 0, 0) is a quarter turn about x
    double r, p, y;
    double quarter_x[4] = {h, h, 0, 0};
    orvoahrs_quaternion_to_euler(quarter_x, &r, &p, &y);
    EXPECT_NEAR(r / kDeg, 90.0, 1e-9);
}

// Positive rates turn the body right-handed about its own axes: a yaw rate
// turns the nose east, a pitch rate lifts it, a roll rate drops the right side.
TEST(Frames, BodyRatesTurnAboutBodyAxes) {
    struct Case {
        int axis;
        double roll, pitch, yaw;  // expected after 90 deg, deg
    } cases[] = {{0, 90, 0, 0}, {1, 0, 90, 0}, {2, 0, 0, 90}};
    for (const Case& c : cases) {
        OrvoAhrsParams p = default_params();
        p.gyro_unit = ORVOAHRS_GYRO_DEG_S;
        OrvoAhrs ahrs;
        ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.01), 0);
        double acc[3] = {0, 0, -1}, g[3] = {0, 0, 0};
        orvoahrs_update(&ahrs, g, acc, nullptr, 0.0);
        g[c.axis] = 90.0;
        // 6-axis, gyroscope alone (no accelerometer): exactly the turn
        for (int k = 0; k < 100; ++k) orvoahrs_update(&ahrs, g, nullptr, nullptr, 0.0);
        double roll, pitch, yaw;
        orvoahrs_euler(&ahrs, &roll, &pitch, &yaw);
        if (c.axis == 1) {
            double q[4];
            orvoahrs_quaternion(&ahrs, q);  // pitch 90: check body x points up
            Mat r = from_quat(q);
            EXPECT_NEAR(r[2][0], -1.0, 1e-9);
        } else {
            EXPECT_NEAR(roll / kDeg, c.roll, 1e-9);
            EXPECT_NEAR(pitch / kDeg, c.pitch, 1e-9);
            EXPECT_NEAR(yaw / kDeg, c.yaw, 1e-9);
        }
    }
}

}  // namespace
