/* Scalar and quaternion helpers of the estimator. Only +, -, *, / and sqrt:
 * the results are the same on every IEEE double platform (no x87 libm). */
#ifndef ORVOAHRS_AHRS_MATH_H
#define ORVOAHRS_AHRS_MATH_H

#define AHRS_PI 3.14159265358979323846
#define AHRS_DEG (AHRS_PI / 180.0)

/* sin and cos of x, |x| up to about 1e6 rad (beyond, defined but meaningless). */
void ahrs_sincos(double x, double* s, double* c);
/* atan2(y, x) in (-pi, pi]; 0 for (0, 0). */
double ahrs_atan2(double y, double x);
/* x wrapped to (-pi, pi]. */
double ahrs_wrap(double x);
/* True when x is finite and |x| <= limit. */
int ahrs_usable(double x, double limit);

double ahrs_norm3(const double v[3]);
/* r = a * b (Hamilton product, w first). r may alias a or b. */
void ahrs_qmul(const double a[4], const double b[4], double r[4]);
/* q scaled to unit length; the identity if q is zero. */
void ahrs_qnormalise(double q[4]);
/* r = q v q* for a unit q. r may alias v. */
void ahrs_rotate(const double q[4], const double v[3], double r[3]);
/* Unit quaternion of the rotation vector w (axis times angle, rad). */
void ahrs_quat_from_rotvec(const double w[3], double q[4]);
/* Shortest rotation taking the direction of u to the unit vector v; a half
 * turn about an axis normal to v when u points opposite v. */
void ahrs_quat_between(const double u[3], const double v[3], double q[4]);
/* Rotation about the z axis by angle (rad). */
void ahrs_quat_z(double angle, double q[4]);

#endif
