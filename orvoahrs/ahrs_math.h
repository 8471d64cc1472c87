/* Scalar and quaternion helpers of the estimator. Only +, -, *, / and sqrt:
 * the results are the same on every IEEE double platform (no x87 libm). */
#ifndef ORVOAHRS_AHRS_MATH_H
#define ORVOAHRS_AHRS_MATH_H

#include <math.h>

#define AHRS_PI 3.14159265358979323846
#define AHRS_DEG (AHRS_PI / 180.0)

/* sin and cos of x, |x| up to about 1e6 rad (beyond, defined but meaningless). */
void ahrs_sincos(double x, double* s, double* c);
/* tan(x) for 0 <= x < pi/2. */
double ahrs_tan(double x);
/* atan2(y, x) in (-pi, pi]; 0 for (0, 0). */
double ahrs_atan2(double y, double x);
/* x wrapped to (-pi, pi]. */
double ahrs_wrap(double x);
/* The small helpers below are inline: they run several times a sample. */

/* True when x is finite and |x| <= limit. */
static inline int ahrs_usable(double x, double limit) { return x >= -limit && x <= limit; /* false for NaN */ }

static inline double ahrs_norm3(const double v[3]) { return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

/* r = a * b (Hamilton product, w first). r may alias a or b. */
static inline void ahrs_qmul(const double a[4], const double b[4], double r[4]) {
    double w = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
    double x = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
    double y = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
    double z = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
    r[0] = w, r[1] = x, r[2] = y, r[3] = z;
}

/* q scaled to unit length; the identity if q is zero. */
static inline void ahrs_qnormalise(double q[4]) {
    double n = sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(n > 0.0)) {
        q[0] = 1.0, q[1] = q[2] = q[3] = 0.0;
        return;
    }
    double k = 1.0 / n;
    for (int i = 0; i < 4; ++i) q[i] *= k;
}

/* The same for a q whose norm is already 1 to rounding (a product of unit
 * quaternions): within 1e-8 of it, one Newton step of 1 / sqrt(|q|^2), whose
 * error (3/8 of the squared departure, below 4e-17) is under the rounding of
 * a division; ahrs_qnormalise otherwise. */
static inline void ahrs_qrenormalise(double q[4]) {
    double s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(s > 1.0 - 1e-8 && s < 1.0 + 1e-8)) {
        ahrs_qnormalise(q);
        return;
    }
    double k = 1.5 - 0.5 * s;
    for (int i = 0; i < 4; ++i) q[i] *= k;
}

/* r = q v q* for a unit q. r may alias v. */
static inline void ahrs_rotate(const double q[4], const double v[3], double r[3]) {
    /* v + 2 w (u x v) + 2 u x (u x v), u = (x, y, z) */
    double tx = 2.0 * (q[2] * v[2] - q[3] * v[1]);
    double ty = 2.0 * (q[3] * v[0] - q[1] * v[2]);
    double tz = 2.0 * (q[1] * v[1] - q[2] * v[0]);
    double rx = v[0] + q[0] * tx + (q[2] * tz - q[3] * ty);
    double ry = v[1] + q[0] * ty + (q[3] * tx - q[1] * tz);
    double rz = v[2] + q[0] * tz + (q[1] * ty - q[2] * tx);
    r[0] = rx, r[1] = ry, r[2] = rz;
}

/* Unit quaternion of the rotation vector w (axis times angle, rad). */
void ahrs_quat_from_rotvec(const double w[3], double q[4]);
/* Shortest rotation taking the direction of u to up, (0, 0, -1) in
 * north-east-down; a half turn about a horizontal axis when u points down. */
void ahrs_quat_to_up(const double u[3], double q[4]);
/* Rotation about the z axis by angle (rad). */
void ahrs_quat_z(double angle, double q[4]);

#endif
