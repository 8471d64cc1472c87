#include "rotation.h"

#include <algorithm>
#include <cmath>

#include "recentre.h"

namespace rig {

namespace {

orvo_euler::Mat3 shared(const Mat3& a) {
    orvo_euler::Mat3 r;
    std::copy(&a.m[0][0], &a.m[0][0] + 9, &r.m[0][0]);
    return r;
}

Mat3 ours(const orvo_euler::Mat3& a) {
    Mat3 r;
    std::copy(&a.m[0][0], &a.m[0][0] + 9, &r.m[0][0]);
    return r;
}

}  // namespace

Mat3 operator*(const Mat3& a, const Mat3& b) { return ours(orvo_euler::product(shared(a), shared(b))); }

Vec3 operator*(const Mat3& a, const Vec3& v) {
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

Mat3 transpose(const Mat3& a) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
    return r;
}

Mat3 rot_x(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return Mat3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

Mat3 rot_y(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return Mat3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

Mat3 rot_z(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return Mat3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Mat3 attitude_matrix(const Attitude& att) {
    const orvocall::Matrix3 r = orvocall::rotation_matrix(att);
    Mat3 out;
    std::copy(&r.m[0][0], &r.m[0][0] + 9, &out.m[0][0]);
    return out;
}

Vec3 rotation_vector(const Mat3& r) {
    const Vec3 skew{0.5 * (r.m[2][1] - r.m[1][2]), 0.5 * (r.m[0][2] - r.m[2][0]), 0.5 * (r.m[1][0] - r.m[0][1])};
    const double s = norm(skew);                                       // sin(angle)
    const double c = 0.5 * (r.m[0][0] + r.m[1][1] + r.m[2][2] - 1.0);  // cos(angle)
    const double angle = std::atan2(s, c);
    // angle / sin(angle) -> 1 for small angles.
    const double k = s < 1e-12 ? 1.0 : angle / s;
    return k * skew;
}

Mat3 rotation_from_vector(const Vec3& v) { return ours(orvo_euler::rotation_from_vector(v.x, v.y, v.z)); }

double rotation_angle(const Mat3& r) { return orvo_euler::rotation_angle(shared(r)); }

double rotation_angle_between(const Mat3& a, const Mat3& b) { return rotation_angle(transpose(a) * b); }

double wrap_angle(double a) { return std::remainder(a, 2.0 * kPi); }

}  // namespace rig
