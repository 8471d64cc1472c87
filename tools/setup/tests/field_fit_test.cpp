// The set-up fits on exact points: sphere, axis ellipsoid, general
// ellipsoid, the coverage measures, and the 3x3 eigen decomposition.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "field_fit.h"
#include "linear_fit.h"

namespace rig {
namespace {

// Unit directions spread over the sphere (a spiral), or over a cap of
// the given half angle around +z.
std::vector<Vec3> directions(int n, double max_polar_rad = kPi) {
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - (1.0 - std::cos(max_polar_rad)) * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z), phi = 2.399963229728653 * i;
        out.push_back({r * std::cos(phi), r * std::sin(phi), z});
    }
    return out;
}

TEST(LinearFit, EigenDecompositionRebuildsTheMatrix) {
    const Mat3 a{{{4.0, 1.0, -0.5}, {1.0, 3.0, 0.25}, {-0.5, 0.25, 1.0}}};
    const SymmetricEigen e = symmetric_eigen(a);
    EXPECT_LT(e.values.x, e.values.y);
    EXPECT_LT(e.values.y, e.values.z);
    const Mat3 b = from_eigen(e, e.values);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(b.m[i][j], a.m[i][j], 1e-12);
    Mat3 inv;
    ASSERT_TRUE(invert(a, inv));
    const Mat3 p = a * inv;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(p.m[i][j], i == j ? 1.0 : 0.0, 1e-12);
    EXPECT_FALSE(invert(Mat3{{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}}, inv));
}

TEST(FieldFit, RecoversOffsetsAndDistortions) {
    const Vec3 centre{12.0, -7.0, 30.0};
    const Mat3 distortion{{{1.2, 0.1, 0.0}, {0.1, 0.9, -0.05}, {0.0, -0.05, 1.05}}};
    std::vector<Vec3> sphere, axis, general;
    for (const Vec3& u : directions(400)) {
        sphere.push_back(centre + 45.0 * u);
        axis.push_back(centre + Vec3{45.0 * 1.1 * u.x, 45.0 * 0.95 * u.y, 45.0 * u.z});
        general.push_back(centre + 45.0 * (distortion * u));
    }
    const FieldFit s = fit_sphere(sphere);
    ASSERT_TRUE(s.ok);
    EXPECT_NEAR(norm(s.centre - centre), 0.0, 1e-9);
    EXPECT_NEAR(s.radius, 45.0, 1e-9);

    const FieldFit a = fit_axis_ellipsoid(axis);
    ASSERT_TRUE(a.ok);
    EXPECT_NEAR(norm(a.centre - centre), 0.0, 1e-9);
    EXPECT_NEAR(a.correction.m[0][0] * 1.1 * 45.0, a.radius, 1e-9);
    EXPECT_NEAR(a.correction.m[1][1] * 0.95 * 45.0, a.radius, 1e-9);

    const FieldFit g = fit_ellipsoid(general);
    ASSERT_TRUE(g.ok);
    EXPECT_NEAR(norm(g.centre - centre), 0.0, 1e-9);
    EXPECT_LT(g.rms, 1e-9);
    // Symmetric correction of determinant 1 undoes the symmetric distortion.
    const Mat3 p = g.correction * distortion;
    const double k = std::cbrt(determinant(distortion));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(p.m[i][j], i == j ? k : 0.0, 1e-9);
    // A sphere is no fit for the ellipsoid's points.
    EXPECT_GT(fit_sphere(general).rms, 1.0);
}

TEST(FieldFit, CoverageTellsASphereFromACapAndACircle) {
    std::vector<Vec3> whole, cap, circle;
    for (const Vec3& u : directions(500)) whole.push_back(u);
    for (const Vec3& u : directions(500, 30 * kDegToRad)) cap.push_back(u);
    for (int i = 0; i < 100; ++i) circle.push_back({std::cos(0.0628 * i), std::sin(0.0628 * i), 0.0});
    EXPECT_NEAR(direction_coverage(whole, {}), 1.0 / 3.0, 0.01);
    EXPECT_LT(direction_coverage(cap, {}), 0.1);
    EXPECT_LT(direction_coverage(circle, {}), 1e-9);
    EXPECT_NEAR(axis_span(whole, {}), 2.0, 0.01);
    EXPECT_LT(axis_span(cap, {}), 1.1);
    // Points on one circle do not decide the centre along its axis.
    EXPECT_FALSE(fit_sphere(circle).ok);
}

}  // namespace
}  // namespace rig
