// Sensor readings of a known attitude: the Euler frames' rotations (the
// library's internal ones) and vectors between body and world axes.
#ifndef ORVO_TESTKIT_EULER_ROTATION_H
#define ORVO_TESTKIT_EULER_ROTATION_H

#include "euler_matrix.h"

namespace orvo_testkit {

struct Vec3 {
    double x, y, z;
};

using orvo_euler::alternate_rotation;
using orvo_euler::Mat3;
using orvo_euler::primary_rotation;
using orvo_euler::relative_rotation;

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

}  // namespace orvo_testkit

#endif
