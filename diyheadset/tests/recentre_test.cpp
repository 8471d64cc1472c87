/*
 * Checks diy::RelativeAttitude, which expresses one yaw, pitch and roll attitude relative to a
 * centre attitude. One test compares attitudes with themselves, a table pairs chosen inputs with
 * their expected result, and the last test turns the relative nose direction by the centre's
 * rotation matrix and expects the attitude's own nose. Cases are written in degrees through Att
 * and compared in radians.
 */
#include "recentre.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kDeg = 3.14159265358979323846 / 180.0;

diy::Attitude Att(double yaw_deg, double pitch_deg, double roll_deg) {
    diy::Attitude a;
    a.yaw = yaw_deg * kDeg;
    a.pitch = pitch_deg * kDeg;
    a.roll = roll_deg * kDeg;
    return a;
}

// Body x axis (the nose) in world coordinates.
void Nose(const diy::Attitude& a, double v[3]) {
    // Roll does not appear because a turn about the nose axis leaves the nose where it is.
    v[0] = std::cos(a.yaw) * std::cos(a.pitch);
    v[1] = std::sin(a.yaw) * std::cos(a.pitch);
    v[2] = -std::sin(a.pitch);
}

TEST(Recentre, AttitudeRelativeToItselfIsZero) {
    // Pitches of 89 and -89.9 degrees come close to the vertical, where yaw and roll turn about
    // nearly the same axis; all three angles must still come out as zero.
    for (const diy::Attitude& a : {Att(0, 0, 0), Att(170, -40, 120), Att(-90, 89, -179), Att(30, -89.9, 10)}) {
        const diy::Attitude r = diy::RelativeAttitude(a, a);
        EXPECT_NEAR(r.yaw, 0.0, 1e-9);
        EXPECT_NEAR(r.pitch, 0.0, 1e-9);
        EXPECT_NEAR(r.roll, 0.0, 1e-9);
    }
}

struct RelativeCase {
    diy::Attitude centre, attitude, expected;
};

// GoogleTest calls this to print a case; the centre's angles appear in radians, as stored.
void PrintTo(const RelativeCase& c, std::ostream* os) {
    *os << c.centre.yaw << ' ' << c.centre.pitch << ' ' << c.centre.roll;
}

class RecentreCases : public testing::TestWithParam<RelativeCase> {};

TEST_P(RecentreCases, RotationRelativeToTheCentre) {
    const diy::Attitude r = diy::RelativeAttitude(GetParam().centre, GetParam().attitude);
    // The angles are compared without wrapping, so yaw has to come back wrapped already: from 170
    // to -170 degrees the result must be 20, and -340 would fail.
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
    const diy::Attitude centre = Att(75, -20, 35), attitude = Att(-120, 50, -80);
    const diy::Attitude rel = diy::RelativeAttitude(centre, attitude);
    // Nose of the relative rotation, turned by the centre's matrix.
    double n[3];
    Nose(rel, n);
    const double cy = std::cos(centre.yaw), sy = std::sin(centre.yaw);
    const double cp = std::cos(centre.pitch), sp = std::sin(centre.pitch);
    const double cr = std::cos(centre.roll), sr = std::sin(centre.roll);
    // Body-to-world matrix for yaw, then pitch, then roll. Its first column is the centre's nose,
    // the same three terms that Nose computes.
    const double m[3][3] = {{cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr},
                            {sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr},
                            {-sp, cp * sr, cp * cr}};
    double expected[3];
    Nose(attitude, expected);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i][0] * n[0] + m[i][1] * n[1] + m[i][2] * n[2], expected[i], 1e-12);
}

}  // namespace
