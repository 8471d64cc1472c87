#include "ahrs_math.h"
#include "ahrs_stages.h"

void ahrs_lp_reset(OrvoAhrsLowPass* lp) {
    for (int i = 0; i < 8; ++i) lp->z1[i] = lp->z2[i] = lp->out[i] = 0.0;
    lp->count = 0.0;
    lp->elapsed_s = 0.0;
}

void ahrs_lp_coef(AhrsLpCoef* c, double dt, double tau) {
    /* bilinear transform: K = tan(pi fc dt) = tan(dt / (sqrt 2 tau)) */
    double k = ahrs_tan(dt / (1.41421356237309504880 * tau)), k2 = k * k;
    double norm = 1.0 / (1.0 + 1.41421356237309504880 * k + k2);
    c->dt = dt;
    c->tau = tau;
    c->b0 = k2 * norm, c->b1 = 2.0 * c->b0, c->b2 = c->b0;
    c->a1 = 2.0 * (k2 - 1.0) * norm, c->a2 = (1.0 - 1.41421356237309504880 * k + k2) * norm;
    c->gain = ahrs_lp_gain(dt, tau);
}

const double* ahrs_lp_step(OrvoAhrsLowPass* lp, const double* x, int n, const AhrsLpCoef* c) {
    const double b0 = c->b0, b1 = c->b1, b2 = c->b2, a1 = c->a1, a2 = c->a2, dt = c->dt, tau = c->tau;
    if (lp->elapsed_s < tau) {
        lp->count += 1.0;
        lp->elapsed_s += dt;
        for (int i = 0; i < n; ++i) lp->out[i] += (x[i] - lp->out[i]) / lp->count;
        if (lp->elapsed_s >= tau) {
            /* steady state of the mean */
            for (int i = 0; i < n; ++i) {
                lp->z2[i] = (b2 - a2) * lp->out[i];
                lp->z1[i] = (b1 - a1) * lp->out[i] + lp->z2[i];
            }
        }
        return lp->out;
    }
    /* the filter's arrays and x never overlap: lets the compiler pair lanes */
    double* restrict z1 = lp->z1;
    double* restrict z2 = lp->z2;
    double* restrict out = lp->out;
    const double* restrict in = x;
    for (int i = 0; i < n; ++i) {
        double y = b0 * in[i] + z1[i];
        z1[i] = b1 * in[i] - a1 * y + z2[i];
        z2[i] = b2 * in[i] - a2 * y;
        out[i] = y;
    }
    return lp->out;
}
