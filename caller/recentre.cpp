/*
 * Expresses an attitude relative to a stored centre. Both attitudes become rotation matrices, the
 * transpose of the centre's multiplies the other, and the angles, in radians, are read back from
 * the product. Until a centre is set, and again after clear(), apply() returns its input
 * unchanged.
 */
#include "recentre.h"

#include <cmath>

#include "euler_rotation.h"

namespace orvocall {

namespace {

// a^T * b
Matrix3 transpose_times(const Matrix3& a, const Matrix3& b) {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[0][i] * b.m[0][j] + a.m[1][i] * b.m[1][j] + a.m[2][i] * b.m[2][j];
    return r;
}

}  // namespace

Matrix3 rotation_matrix(const Attitude& a) {
    // primary_rotation takes roll first, while Attitude lists yaw first.
    const orvo_testkit::Mat3 m = orvo_testkit::primary_rotation(a.roll, a.pitch, a.yaw);
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[i][j];
    return r;
}

Attitude attitude_of(const Matrix3& r) {
    Attitude a;
    // atan2 for the pitch too: an arcsine of -r20 loses half the digits
    // near +-90 degrees, and rounding can take -r20 past 1.
    a.pitch = std::atan2(-r.m[2][0], std::sqrt(r.m[2][1] * r.m[2][1] + r.m[2][2] * r.m[2][2]));
    a.yaw = std::atan2(r.m[1][0], r.m[0][0]);
    a.roll = std::atan2(r.m[2][1], r.m[2][2]);
    return a;
}

Attitude relative_attitude(const Attitude& centre, const Attitude& attitude) {
    // For a rotation the transpose is the inverse, so an attitude equal to the centre gives the
    // identity.
    return attitude_of(transpose_times(rotation_matrix(centre), rotation_matrix(attitude)));
}

void Recentre::set_centre(const Attitude& centre) {
    centre_ = centre;
    has_centre_ = true;
}

Attitude Recentre::apply(const Attitude& a) const { return has_centre_ ? relative_attitude(centre_, a) : a; }

Orientation Recentre::apply(const Orientation& o) const {
    if (!has_centre_) return o;
    const Attitude rel = relative_attitude(centre_, {o.yaw, o.pitch, o.roll});
    // Starting from a copy carries over the fields that are not angles.
    Orientation out = o;
    out.yaw = rel.yaw;
    out.pitch = rel.pitch;
    out.roll = rel.roll;
    return out;
}

}  // namespace orvocall
