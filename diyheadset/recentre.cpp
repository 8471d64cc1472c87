/*
 * Turns both attitudes into rotation matrices, multiplies the centre's transpose by the other and
 * reads the three angles back from the product.
 */
#include "recentre.h"

#include <cmath>

namespace diy {

namespace {

struct Matrix {
    double m[3][3];
};

Matrix AttitudeMatrix(const Attitude& a) {
    const double cy = std::cos(a.yaw), sy = std::sin(a.yaw);
    const double cp = std::cos(a.pitch), sp = std::sin(a.pitch);
    const double cr = std::cos(a.roll), sr = std::sin(a.roll);
    Matrix r;
    r.m[0][0] = cy * cp;
    r.m[0][1] = cy * sp * sr - sy * cr;
    r.m[0][2] = cy * sp * cr + sy * sr;
    r.m[1][0] = sy * cp;
    r.m[1][1] = sy * sp * sr + cy * cr;
    r.m[1][2] = sy * sp * cr - cy * sr;
    r.m[2][0] = -sp;
    r.m[2][1] = cp * sr;
    r.m[2][2] = cp * cr;
    return r;
}

// a^T * b
Matrix TransposeTimes(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[0][i] * b.m[0][j] + a.m[1][i] * b.m[1][j] + a.m[2][i] * b.m[2][j];
    return r;
}

}  // namespace

Attitude RelativeAttitude(const Attitude& centre, const Attitude& attitude) {
    // A rotation's transpose is its inverse, so equal attitudes give the identity and zero angles.
    // With level attitudes at yaw 30 and 50 degrees the result is yaw 20.
    const Matrix r = TransposeTimes(AttitudeMatrix(centre), AttitudeMatrix(attitude));
    Attitude out;
    // atan2 for the pitch too, which stays accurate near +-90 degrees.
    out.pitch = std::atan2(-r.m[2][0], std::sqrt(r.m[2][1] * r.m[2][1] + r.m[2][2] * r.m[2][2]));
    // Both elements carry the factor cos(pitch), which is not negative in the pitch range, so it
    // leaves the angle unchanged.
    out.yaw = std::atan2(r.m[1][0], r.m[0][0]);
    out.roll = std::atan2(r.m[2][1], r.m[2][2]);
    return out;
}

}  // namespace diy
