// The Euler frames' rotations as matrices, and the primary frame's angles
// of a matrix: body axes x forward, y right, z down; R takes body
// coordinates to world coordinates. Header only, internal: the caller's
// re-centring uses it, and so do the test kit and the simulator.
#ifndef ORVO_EULER_MATRIX_H
#define ORVO_EULER_MATRIX_H

#include <cmath>

namespace orvo_euler {

struct Mat3 {
    double m[3][3];
};

struct Angles {
    double yaw, pitch, roll;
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

// a^T b: the rotation from attitude a to attitude b, in a's body axes.
inline Mat3 relative_rotation(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[k][i] * b.m[k][j];
    return r;
}

// The primary frame's angles of R: pitch in [-pi/2, pi/2] by atan2 (an
// arcsine of -r20 loses half the digits near +-90 degrees, and rounding can
// take -r20 past 1), accurate up to +-90 degrees; yaw and roll in [-pi, pi].
inline Angles primary_angles(const Mat3& r) {
    Angles a;
    a.pitch = std::atan2(-r.m[2][0], std::sqrt(r.m[2][1] * r.m[2][1] + r.m[2][2] * r.m[2][2]));
    a.yaw = std::atan2(r.m[1][0], r.m[0][0]);
    a.roll = std::atan2(r.m[2][1], r.m[2][2]);
    return a;
}

}  // namespace orvo_euler

#endif
