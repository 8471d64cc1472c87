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

// a b.
inline Mat3 product(const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// The rotation by the rotation vector (x, y, z): axis times angle, radians.
inline Mat3 rotation_from_vector(double x, double y, double z) {
    // Rodrigues: I + sin(a) K + (1 - cos(a)) K^2 with K the skew matrix of the unit axis.
    const double a = std::sqrt(x * x + y * y + z * z);
    if (a < 1e-300) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const double inv = 1.0 / a, ux = inv * x, uy = inv * y, uz = inv * z;
    const double s = std::sin(a), c = 1.0 - std::cos(a);
    return {{{1.0 - c * (uy * uy + uz * uz), -s * uz + c * ux * uy, s * uy + c * ux * uz},
             {s * uz + c * ux * uy, 1.0 - c * (ux * ux + uz * uz), -s * ux + c * uy * uz},
             {-s * uy + c * ux * uz, s * ux + c * uy * uz, 1.0 - c * (ux * ux + uy * uy)}}};
}

// The angle R turns by, radians in [0, pi].
inline double rotation_angle(const Mat3& r) {
    const double x = 0.5 * (r.m[2][1] - r.m[1][2]), y = 0.5 * (r.m[0][2] - r.m[2][0]),
                 z = 0.5 * (r.m[1][0] - r.m[0][1]);
    return std::atan2(std::sqrt(x * x + y * y + z * z), 0.5 * (r.m[0][0] + r.m[1][1] + r.m[2][2] - 1.0));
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
