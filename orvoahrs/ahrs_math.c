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

/* Below SMALL no reduction is needed and shorter series do: sin's first
 * omitted term (r^11 / 11!) and cos's (r^12 / 12!) are below 1e-19 of the
 * result there. Angles of one sample's turn and of the low-passes' steps
 * are this small. */
static const double SMALL = 0.0625;

static double sin_small(double r, double r2) {
    return r - r * r2 * (1.0 / 6.0 - r2 * (1.0 / 120.0 - r2 * (1.0 / 5040.0 - r2 * (1.0 / 362880.0))));
}

static double cos_small(double r2) {
    return 1.0 - r2 * (0.5 - r2 * (1.0 / 24.0 - r2 * (1.0 / 720.0 - r2 * (1.0 / 40320.0 - r2 * (1.0 / 3628800.0)))));
}

void ahrs_sincos(double x, double* s, double* c) {
    if (x > -SMALL && x < SMALL) {
        double x2 = x * x;
        *s = sin_small(x, x2);
        *c = cos_small(x2);
        return;
    }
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

double ahrs_tan(double x) {
    double x2 = x * x;
    if (x < 0.01) {
        /* the first omitted term (x^11) is below 1e-19 of the result */
        return x + x * x2 * (1.0 / 3.0 + x2 * (2.0 / 15.0 + x2 * (17.0 / 315.0 + x2 * (62.0 / 2835.0))));
    }
    if (x < SMALL) {
        /* series: the terms fall by about (2 x / pi)^2, below 1.6e-3; the first
         * omitted one (x^17) is below 1e-21 of the result */
        double p = 929569.0 / 638512875.0;
        p = 21844.0 / 6081075.0 + x2 * p;
        p = 1382.0 / 155925.0 + x2 * p;
        p = 62.0 / 2835.0 + x2 * p;
        p = 17.0 / 315.0 + x2 * p;
        p = 2.0 / 15.0 + x2 * p;
        p = 1.0 / 3.0 + x2 * p;
        return x + x * x2 * p;
    }
    double s, c;
    ahrs_sincos(x, &s, &c);
    return s / c;
}

/* atan(k / 8), k = 0..8. */
static const double ATAN_EIGHTHS[9] = {0.0,
                                       0.1243549945467614350313548,
                                       0.2449786631268641541720825,
                                       0.3587706702705722203959201,
                                       0.4636476090008061162142562,
                                       0.5585993153435624359715082,
                                       0.6435011087932843868028092,
                                       0.7188299996216245054170142,
                                       0.7853981633974483096156608};

/* atan of 0 <= a <= 1: atan(a) = atan(c) + atan((a - c) / (1 + a c)) with c
 * the nearest eighth (a - c is exact), the second argument within 1/16,
 * where the series' first omitted term (t^15 / 15) is below 1e-19 of it. */
static double atan_unit(double a) {
    if (!(a >= 0.0 && a <= 1.0)) return a - a; /* NaN */
    int k = (int)(a * 8.0 + 0.5);
    double c = k * 0.125;
    double t = (a - c) / (1.0 + a * c), t2 = t * t;
    double p =
        1.0 / 3.0 - t2 * (1.0 / 5.0 - t2 * (1.0 / 7.0 - t2 * (1.0 / 9.0 - t2 * (1.0 / 11.0 - t2 * (1.0 / 13.0)))));
    return ATAN_EIGHTHS[k] + (t - t * t2 * p);
}

double ahrs_atan2(double y, double x) {
    double ax = x < 0.0 ? -x : x, ay = y < 0.0 ? -y : y;
    if (ax == 0.0 && ay == 0.0) return 0.0;
    /* Dividing the smaller magnitude by the larger keeps the argument within the 0 to 1 that
       atan_unit needs and never divides by zero, as (0, 0) has already returned. */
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
    double angle2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    if (angle2 < 4.0 * SMALL * SMALL) {
        /* the half angle's cosine and sin(angle / 2) / angle by their series
         * in its square: no square root, no division, and 1/2 at 0 */
        double h2 = 0.25 * angle2;
        double k = 0.5 - h2 * (1.0 / 12.0 - h2 * (1.0 / 240.0 - h2 * (1.0 / 10080.0 - h2 * (1.0 / 725760.0))));
        q[0] = cos_small(h2), q[1] = k * w[0], q[2] = k * w[1], q[3] = k * w[2];
        return;
    }
    double angle = sqrt(angle2);
    double s, c;
    ahrs_sincos(0.5 * angle, &s, &c);
    double k = s / angle;
    q[0] = c, q[1] = k * w[0], q[2] = k * w[1], q[3] = k * w[2];
}

void ahrs_quat_to_up(const double u[3], double q[4]) {
    double n = ahrs_norm3(u);
    /* (1 + cos, sin * axis) is the half-angle quaternion once normalised;
     * here times |u|: (|u| + u . up, u x up) with up = (0, 0, -1) */
    q[0] = n - u[2];
    q[1] = -u[1];
    q[2] = u[0];
    q[3] = 0.0;
    if (q[0] < 1e-12 * n) {
        /* u points down: a half turn about -y (any horizontal axis would do) */
        q[0] = 0.0, q[1] = 0.0, q[2] = -1.0, q[3] = 0.0;
        return;
    }
    /* |q|^2 = 2 |u| q[0]: q / (2 |u|) is of unit length but for rounding and
     * for sin^2 of half the turn, nearly 0 for the small turns of a
     * correction, so that a Newton step finishes it */
    double k = 0.5 / n;
    for (int i = 0; i < 4; ++i) q[i] *= k;
    ahrs_qrenormalise(q);
}

void ahrs_quat_z(double angle, double q[4]) {
    double s, c;
    ahrs_sincos(0.5 * angle, &s, &c);
    q[0] = c, q[1] = 0.0, q[2] = 0.0, q[3] = s;
}
