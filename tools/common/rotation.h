// Vectors, rotation matrices and Euler angles of the primary frame:
// body axes x forward, y right, z down; R = Rz(yaw) * Ry(pitch) * Rx(roll)
// takes body coordinates to world coordinates.
#ifndef RIG_ROTATION_H
#define RIG_ROTATION_H

#include "caller_types.h"

namespace rig {

using orvocall::Attitude;
using orvocall::Vec3;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

struct Mat3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

using orvocall::cross;
using orvocall::dot;
using orvocall::norm;
using orvocall::scale_axes;

Mat3 operator*(const Mat3& a, const Mat3& b);
Vec3 operator*(const Mat3& a, const Vec3& v);
Mat3 transpose(const Mat3& a);

Mat3 rot_x(double a);
Mat3 rot_y(double a);
Mat3 rot_z(double a);
// Rz(yaw) Ry(pitch) Rx(roll), as the caller core builds it.
Mat3 attitude_matrix(const Attitude& att);

// Rotation vector (axis times angle) of a rotation matrix; angle below pi.
Vec3 rotation_vector(const Mat3& r);

// Rotation matrix of a rotation vector (axis times angle, radians).
Mat3 rotation_from_vector(const Vec3& v);

// Angle of a rotation matrix, radians in [0, pi].
double rotation_angle(const Mat3& r);

// Angle of the rotation that takes a to b, radians in [0, pi].
double rotation_angle_between(const Mat3& a, const Mat3& b);

// Into [-pi, pi], however far outside.
double wrap_angle(double a);

}  // namespace rig

#endif
