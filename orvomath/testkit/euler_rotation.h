// The rotations of the two Euler frames as matrices, for building sensor
// readings of a known attitude: body axes x forward, y right, z down;
// R takes body coordinates to world coordinates.
#ifndef ORVO_TESTKIT_EULER_ROTATION_H
#define ORVO_TESTKIT_EULER_ROTATION_H

#include <cmath>

namespace orvo_testkit {

struct Vec3 {
    double x, y, z;
};

struct Mat3 {
    double m[3][3];
};

// Primary frame: R = Rz(yaw) Ry(pitch) Rx(roll). Angles in radians.
inline Mat3 primary_rotation(double roll, double pitch, double yaw) {
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    return {{{cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr},
             {sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr},
             {-sp, cp * sr, cp * cr}}};
}

// Alternate frame: R = Rz(yaw) Rx(pitch) Ry(roll). Angles in radians.
inline Mat3 alternate_rotation(double roll, double pitch, double yaw) {
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    return {{{cy * cr - sy * sp * sr, -sy * cp, cy * sr + sy * sp * cr},
             {sy * cr + cy * sp * sr, cy * cp, sy * sr - cy * sp * cr},
             {-cp * sr, sp, cp * cr}}};
}

// R v: a body vector in world axes.
inline Vec3 to_world(const Mat3& r, Vec3 v) {
    const auto& m = r.m;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// R^T w: a world vector in body axes, as the body's sensors read it.
inline Vec3 to_body(const Mat3& r, Vec3 w) {
    const auto& m = r.m;
    return {m[0][0] * w.x + m[1][0] * w.y + m[2][0] * w.z, m[0][1] * w.x + m[1][1] * w.y + m[2][1] * w.z,
            m[0][2] * w.x + m[1][2] * w.y + m[2][2] * w.z};
}

// a^T b: the rotation from attitude a to attitude b, in a's body axes.
inline Mat3 relative_rotation(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[k][i] * b.m[k][j];
    return r;
}

}  // namespace orvo_testkit

#endif
