#include "ahrs_math.h"

#include <math.h>

/* pi/2 in two parts for the range reduction. */
static const double PIO2_HI = 1.57079632673412561417e+00;
static const double PIO2_LO = 6.07710050650619224932e-11;

/* Taylor series on |r| <= pi/4: the first omitted terms are below 1e-19. */
static double sin_reduced(double r) {
    double r2 = r * r;
    double t = 1.0 / 355687428096000.0 - r2 * (1.0 / 121645100408832000.0); /* 1/17! - r2/19! */
    t = 1.0 / 1307674368000.0 - r2 * t;
    t = 1.0 / 6227020800.0 - r2 * t;
    t = 1.0 / 39916800.0 - r2 * t;
    t = 1.0 / 362880.0 - r2 * t;
    t = 1.0 / 5040.0 - r2 * t;
    t = 1.0 / 120.0 - r2 * t;
    t = 1.0 / 6.0 - r2 * t;
    return r - r * r2 * t;
}

static double cos_reduced(double r) {
    double r2 = r * r;
    double t = 1.0 / 6402373705728000.0 - r2 * (1.0 / 2432902008176640000.0); /* 1/18! - r2/20! */
    t = 1.0 / 20922789888000.0 - r2 * t;
    t = 1.0 / 87178291200.0 - r2 * t;
    t = 1.0 / 479001600.0 - r2 * t;
    t = 1.0 / 3628800.0 - r2 * t;
    t = 1.0 / 40320.0 - r2 * t;
    t = 1.0 / 720.0 - r2 * t;
    t = 1.0 / 24.0 - r2 * t;
    t = 0.5 - r2 * t;
    return 1.0 - r2 * t;
}

void ahrs_sincos(double x, double* s, double* c) {
    double kf = x * (2.0 / AHRS_PI);
    if (!(kf > -1e15 && kf < 1e15)) kf = 0.0; /* out of range or NaN: no integer to round to */
    kf = kf >= 0.0 ? (double)(long long)(kf + 0.5) : -(double)(long long)(0.5 - kf);
    double r = (x - kf * PIO2_HI) - kf * PIO2_LO;
    double sr = sin_reduced(r), cr = cos_reduced(r);
    long long k = (long long)kf;
    switch ((int)(k & 3)) {
    case 0:
        *s = sr;
        *c = cr;
        break;
    case 1:
        *s = cr;
        *c = -sr;
        break;
    case 2:
        *s = -sr;
        *c = -cr;
        break;
    default:
        *s = -cr;
        *c = sr;
        break;
    }
}

/* atan of 0 <= a <= 1: two half-angle steps bring it below tan(pi/16), where
 * the series' first omitted term is below 1e-21. */
static double atan_unit(double a) {
    /* 1 / n for odd n from 25 down, as the compiler rounds them */
    static const double INV[13] = {1.0 / 25, 1.0 / 23, 1.0 / 21, 1.0 / 19, 1.0 / 17, 1.0 / 15, 1.0 / 13,
                                   1.0 / 11, 1.0 / 9,  1.0 / 7,  1.0 / 5,  1.0 / 3,  1.0};
    a = a / (1.0 + sqrt(1.0 + a * a));
    a = a / (1.0 + sqrt(1.0 + a * a));
    double a2 = a * a;
    double t = 1.0 / 27.0;
    for (int i = 0; i < 13; ++i) t = INV[i] - a2 * t;
    return 4.0 * a * t;
}

double ahrs_atan2(double y, double x) {
    double ax = x < 0.0 ? -x : x, ay = y < 0.0 ? -y : y;
    if (ax == 0.0 && ay == 0.0) return 0.0;
    double r = ay <= ax ? atan_unit(ay / ax) : 0.5 * AHRS_PI - atan_unit(ax / ay);
    if (x < 0.0) r = AHRS_PI - r;
    return y < 0.0 ? -r : r;
}

double ahrs_wrap(double x) {
    while (x > AHRS_PI) x -= 2.0 * AHRS_PI;
    while (x <= -AHRS_PI) x += 2.0 * AHRS_PI;
    return x;
}

void ahrs_quat_from_rotvec(const double w[3], double q[4]) {
    double angle = ahrs_norm3(w);
    if (angle < 1e-300) {
        q[0] = 1.0, q[1] = q[2] = q[3] = 0.0;
        return;
    }
    double s, c;
    ahrs_sincos(0.5 * angle, &s, &c);
    double k = s / angle;
    q[0] = c, q[1] = k * w[0], q[2] = k * w[1], q[3] = k * w[2];
}

void ahrs_quat_between(const double u[3], const double v[3], double q[4]) {
    double n = ahrs_norm3(u);
    double d = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / n;
    /* (1 + cos, sin * axis) normalised is the half-angle quaternion */
    q[0] = 1.0 + d;
    q[1] = (u[1] * v[2] - u[2] * v[1]) / n;
    q[2] = (u[2] * v[0] - u[0] * v[2]) / n;
    q[3] = (u[0] * v[1] - u[1] * v[0]) / n;
    if (q[0] < 1e-12) {
        /* opposite: half turn about the axis of v's smallest component's normal */
        double a[3] = {0.0, 0.0, 0.0};
        double ax = v[0] < 0 ? -v[0] : v[0], ay = v[1] < 0 ? -v[1] : v[1], az = v[2] < 0 ? -v[2] : v[2];
        int i = (ax <= ay && ax <= az) ? 0 : (ay <= az ? 1 : 2);
        a[i] = 1.0;
        /* axis = v x a, normal to v */
        q[0] = 0.0;
        q[1] = v[1] * a[2] - v[2] * a[1];
        q[2] = v[2] * a[0] - v[0] * a[2];
        q[3] = v[0] * a[1] - v[1] * a[0];
    }
    ahrs_qnormalise(q);
}

void ahrs_quat_z(double angle, double q[4]) {
    double s, c;
    ahrs_sincos(0.5 * angle, &s, &c);
    q[0] = c, q[1] = 0.0, q[2] = 0.0, q[3] = s;
}
