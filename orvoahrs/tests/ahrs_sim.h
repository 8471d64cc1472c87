// Test kit of the estimator's tests: a simulated rigid body with exact
// sensors (rotation matrices of its own, independent of the library), and
// the attitude error of an estimate against it.
#ifndef ORVOAHRS_TESTS_AHRS_SIM_H
#define ORVOAHRS_TESTS_AHRS_SIM_H

#include <array>
#include <cmath>

#include "orvoahrs.h"

namespace ahrs_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kGravity = 9.81;

using Vec = std::array<double, 3>;
using Mat = std::array<std::array<double, 3>, 3>;

inline Mat identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
inline Mat mul(const Mat& a, const Mat& b) {
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
inline Mat transpose(const Mat& a) {
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
    return r;
}
inline Vec apply(const Mat& a, const Vec& v) {
    Vec r{};
    for (int i = 0; i < 3; ++i) r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
    return r;
}
inline Mat rot_x(double a) { return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}}; }
inline Mat rot_y(double a) { return {{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}}; }
inline Mat rot_z(double a) { return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }
// Body to earth: R = Rz(yaw) Ry(pitch) Rx(roll).
inline Mat from_euler(double roll, double pitch, double yaw) { return mul(rot_z(yaw), mul(rot_y(pitch), rot_x(roll))); }
// Rodrigues: rotation by the rotation vector w.
inline Mat exp_rot(const Vec& w) {
    double a = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (a < 1e-15) return identity();
    Vec k{w[0] / a, w[1] / a, w[2] / a};
    Mat kx{{{0, -k[2], k[1]}, {k[2], 0, -k[0]}, {-k[1], k[0], 0}}};
    Mat kk = mul(kx, kx);
    Mat r = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] += std::sin(a) * kx[i][j] + (1 - std::cos(a)) * kk[i][j];
    return r;
}
// The rotation matrix of a body-to-earth quaternion (w, x, y, z).
inline Mat from_quat(const double q[4]) {
    double w = q[0], x = q[1], y = q[2], z = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}
// Angle (deg) of the rotation a^T b.
inline double angle_between(const Mat& a, const Mat& b) {
    Mat d = mul(transpose(a), b);
    double c = 0.5 * (d[0][0] + d[1][1] + d[2][2] - 1.0);
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    return std::acos(c) / kDeg;
}
// Angle (deg) between the estimated and the true down direction in body axes.
inline double inclination_error(const Mat& est, const Mat& truth) {
    Vec a{est[2][0], est[2][1], est[2][2]}, b{truth[2][0], truth[2][1], truth[2][2]};
    double c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    return std::acos(c) / kDeg;
}

// Earth field in north-east-down: 48 units, dip 65 deg.
inline Vec earth_field() { return {48.0 * std::cos(65 * kDeg), 0.0, 48.0 * std::sin(65 * kDeg)}; }

// A rigid body turned by body rates; its sensors: gyroscope rad/s (plus
// bias), accelerometer m/s^2 (specific force), magnetometer.
struct Body {
    Mat r = identity();
    Vec gyro_bias{0, 0, 0};
    Vec field = earth_field();
    Vec mag_offset{0, 0, 0};  // a disturbance in earth axes

    // Turns by rate (rad/s, body axes) over dt; fills the sensor readings at
    // the end of the step, with linear acceleration acc_earth (m/s^2, NED).
    void step(const Vec& rate, double dt, const Vec& acc_earth, double gyro[3], double acc[3], double mag[3]) {
        r = mul(r, exp_rot({rate[0] * dt, rate[1] * dt, rate[2] * dt}));
        Mat rt = transpose(r);
        Vec f = apply(rt, {acc_earth[0], acc_earth[1], acc_earth[2] - kGravity});
        Vec m = apply(rt, {field[0] + mag_offset[0], field[1] + mag_offset[1], field[2] + mag_offset[2]});
        for (int i = 0; i < 3; ++i) {
            gyro[i] = rate[i] + gyro_bias[i];
            acc[i] = f[i];
            mag[i] = m[i];
        }
    }
    // Readings at rest in the current attitude.
    void hold(double gyro[3], double acc[3], double mag[3]) { step({0, 0, 0}, 0.0, {0, 0, 0}, gyro, acc, mag); }
};

inline Mat estimate(const OrvoAhrs& ahrs) {
    double q[4];
    orvoahrs_quaternion(&ahrs, q);
    return from_quat(q);
}

inline OrvoAhrsParams default_params() {
    OrvoAhrsParams p;
    orvoahrs_default_params(&p);
    return p;
}

}  // namespace ahrs_test

#endif
