// Re-centring once for every caller: the relative rotation, its Euler
// angles (accurate up to +-90 degrees of pitch) and the round trips.
#include <gtest/gtest.h>

#include <cmath>

#include "recentre.h"
#include "rotation.h"

namespace {

const double kDeg = 3.14159265358979323846 / 180.0;

orvocall::Attitude Att(double yaw_deg, double pitch_deg, double roll_deg) {
    orvocall::Attitude a;
    a.yaw = yaw_deg * kDeg;
    a.pitch = pitch_deg * kDeg;
    a.roll = roll_deg * kDeg;
    return a;
}

// Body x axis (the nose) in world coordinates.
void Nose(const orvocall::Attitude& a, double v[3]) {
    v[0] = std::cos(a.yaw) * std::cos(a.pitch);
    v[1] = std::sin(a.yaw) * std::cos(a.pitch);
    v[2] = -std::sin(a.pitch);
}

TEST(Recentre, AttitudeRelativeToItselfIsZero) {
    for (const orvocall::Attitude& a : {Att(0, 0, 0), Att(170, -40, 120), Att(-90, 89, -179), Att(30, -89.9, 10)}) {
        const orvocall::Attitude r = orvocall::relative_attitude(a, a);
        EXPECT_NEAR(r.yaw, 0.0, 1e-9);
        EXPECT_NEAR(r.pitch, 0.0, 1e-9);
        EXPECT_NEAR(r.roll, 0.0, 1e-9);
    }
}

struct RelativeCase {
    orvocall::Attitude centre, attitude, expected;
};

void PrintTo(const RelativeCase& c, std::ostream* os) {
    *os << c.centre.yaw << ' ' << c.centre.pitch << ' ' << c.centre.roll;
}

class RecentreCases : public testing::TestWithParam<RelativeCase> {};

TEST_P(RecentreCases, RotationRelativeToTheCentre) {
    const orvocall::Attitude r = orvocall::relative_attitude(GetParam().centre, GetParam().attitude);
    EXPECT_NEAR(r.yaw, GetParam().expected.yaw, 1e-9);
    EXPECT_NEAR(r.pitch, GetParam().expected.pitch, 1e-9);
    EXPECT_NEAR(r.roll, GetParam().expected.roll, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentreCases,
                         testing::Values(
                             // A level centre turned in yaw: the yaw difference, wrapped.
                             RelativeCase{Att(30, 0, 0), Att(50, 10, -5), Att(20, 10, -5)},
                             RelativeCase{Att(170, 0, 0), Att(-170, 0, 0), Att(20, 0, 0)},
                             // No centre turn: the attitude itself.
                             RelativeCase{Att(0, 0, 0), Att(-60, 45, 30), Att(-60, 45, 30)},
                             // A pitched centre: pitching back up to level is minus that pitch.
                             RelativeCase{Att(0, 30, 0), Att(0, 0, 0), Att(0, -30, 0)},
                             RelativeCase{Att(0, 0, 40), Att(0, 0, 10), Att(0, 0, -30)}));

// R_centre * R_relative gives back the attitude: the nose agrees.
TEST(Recentre, ComposesBackToTheAttitude) {
    const orvocall::Attitude centre = Att(75, -20, 35), attitude = Att(-120, 50, -80);
    const orvocall::Attitude rel = orvocall::relative_attitude(centre, attitude);
    // Nose of the relative rotation, turned by the centre's matrix.
    double n[3];
    Nose(rel, n);
    const double cy = std::cos(centre.yaw), sy = std::sin(centre.yaw);
    const double cp = std::cos(centre.pitch), sp = std::sin(centre.pitch);
    const double cr = std::cos(centre.roll), sr = std::sin(centre.roll);
    const double m[3][3] = {{cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr},
                            {sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr},
                            {-sp, cp * sr, cp * cr}};
    double expected[3];
    Nose(attitude, expected);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i][0] * n[0] + m[i][1] * n[1] + m[i][2] * n[2], expected[i], 1e-12);
}

// Near +-90 degrees of pitch the angles still come back to the last digits;
// an arcsine of the matrix's -r20 would lose about half of them.
TEST(Recentre, PitchNearNinetyDegreesKeepsItsDigits) {
    const double half_pi = 2.0 * std::atan(1.0);
    for (const double pitch : {half_pi - 1e-7, -half_pi + 1e-7, half_pi - 3e-6, -half_pi + 1e-9}) {
        for (const orvocall::Attitude& centre : {Att(0, 0, 0), Att(40, 0, 0)}) {
            const orvocall::Attitude a{centre.yaw, pitch, 0.0};
            const orvocall::Attitude r = orvocall::relative_attitude(Att(0, 0, 0), a);
            EXPECT_NEAR(r.pitch, pitch, 1e-13) << pitch;
            const orvocall::Attitude back = orvocall::attitude_of(orvocall::rotation_matrix(a));
            EXPECT_NEAR(back.pitch, pitch, 1e-13) << pitch;
        }
    }
    // A rotation that rounding takes just past straight up still has a pitch.
    orvocall::Matrix3 up;
    up.m[2][0] = -1.0000000000000002;
    up.m[2][1] = 0.0;
    up.m[2][2] = 0.0;
    EXPECT_EQ(orvocall::attitude_of(up).pitch, half_pi);
}

}  // namespace

namespace rig {
namespace {

using orvocall::attitude_of;
using orvocall::Orientation;
using orvocall::Recentre;

Orientation deg(double yaw, double pitch, double roll) {
    Orientation o;
    o.yaw = yaw * kDegToRad;
    o.pitch = pitch * kDegToRad;
    o.roll = roll * kDegToRad;
    return o;
}

orvocall::Matrix3 to_matrix(const Mat3& r) {
    orvocall::Matrix3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = r.m[i][j];
    return m;
}

TEST(Recentre, RelativeAttitudeIsTheRotationFromTheCentre) {
    struct Case {
        Orientation centre, now;
        Attitude want;  // yaw, pitch, roll in degrees
    } cases[] = {
        {deg(30, 0, 0), deg(50, 0, 0), {20, 0, 0}},   // level: a plain difference
        {deg(0, 0, 90), deg(0, 0, 90), {0, 0, 0}},    // at the centre
        {deg(0, 0, 90), Orientation{}, {0, 0, -90}},  // back to level from a roll
    };
    for (const Case& c : cases) {
        Recentre r;
        r.set_centre(c.centre);
        const Orientation o = r.apply(c.now);
        EXPECT_NEAR(o.yaw * kRadToDeg, c.want.yaw, 1e-9);
        EXPECT_NEAR(o.pitch * kRadToDeg, c.want.pitch, 1e-9);
        EXPECT_NEAR(o.roll * kRadToDeg, c.want.roll, 1e-9);
    }
    // A head rolled 90 degrees that pitches by 30 about its own y axis.
    const Attitude centre{0.0, 0.0, 90 * kDegToRad};
    const Mat3 now = attitude_matrix(centre) * rot_y(30 * kDegToRad);
    const Attitude abs = attitude_of(to_matrix(now));
    Recentre r;
    r.set_centre(deg(0, 0, 90));
    Orientation o;
    o.yaw = abs.yaw;
    o.pitch = abs.pitch;
    o.roll = abs.roll;
    const Orientation rel = r.apply(o);
    EXPECT_NEAR(rel.pitch * kRadToDeg, 30.0, 1e-9);
    EXPECT_NEAR(rel.yaw, 0.0, 1e-12);
    EXPECT_NEAR(rel.roll, 0.0, 1e-12);
    // Angle subtraction would put that turn into yaw instead.
    EXPECT_GT(std::fabs(abs.yaw - 0.0), 20 * kDegToRad);
}

TEST(Recentre, MatrixRoundTripKeepsTheAngles) {
    for (const Attitude a : {Attitude{0.3, -0.4, 2.9}, Attitude{-3.0, 1.2, -1.0}, Attitude{1.0, -1.5, 0.2}}) {
        const Attitude b = attitude_of(orvocall::rotation_matrix(a));
        EXPECT_NEAR(b.yaw, a.yaw, 1e-12);
        EXPECT_NEAR(b.pitch, a.pitch, 1e-12);
        EXPECT_NEAR(b.roll, a.roll, 1e-12);
    }
}

}  // namespace
}  // namespace rig
