#include "ahrs_stages.h"

double ahrs_lp_gain(double dt, double tau) { return tau > 0.0 ? dt / (tau + dt) : 1.0; }

void ahrs_lp_reset(OrvoAhrsLowPass* lp) {
    for (int i = 0; i < 8; ++i) lp->s1[i] = lp->s2[i] = 0.0;
    lp->count = 0.0;
}

const double* ahrs_lp_step(OrvoAhrsLowPass* lp, const double* x, int n, double dt, double tau) {
    double k = ahrs_lp_gain(dt, 0.5 * tau);
    lp->count += 1.0;
    if (1.0 / lp->count > k) k = 1.0 / lp->count;
    for (int i = 0; i < n; ++i) {
        lp->s1[i] += k * (x[i] - lp->s1[i]);
        lp->s2[i] += k * (lp->s1[i] - lp->s2[i]);
    }
    return lp->s2;
}
