/*
 * Decides whether the tracker lies still, from how far each sample strays from short running
 * means; one sample outside the limits restarts the timer.
 */
#include "ahrs_math.h"
#include "ahrs_stages.h"

/* Time constant of the means the deviations are taken from. */
static const double REST_MEAN_TAU_S = 0.5;

void ahrs_rest_step(OrvoAhrs* ahrs, const double gyro[3], const double acc[3], double dt) {
    const OrvoAhrsParams* p = &ahrs->params;
    double k = ahrs_lp_gain(dt, REST_MEAN_TAU_S);
    double dg2 = 0.0, da2 = 0.0, mg2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        ahrs->rest_gyro_lp[i] += k * (gyro[i] - ahrs->rest_gyro_lp[i]);
        ahrs->rest_acc_lp[i] += k * (acc[i] - ahrs->rest_acc_lp[i]);
        double dg = gyro[i] - ahrs->rest_gyro_lp[i], da = acc[i] - ahrs->rest_acc_lp[i];
        dg2 += dg * dg;
        da2 += da * da;
        mg2 += ahrs->rest_gyro_lp[i] * ahrs->rest_gyro_lp[i];
    }
    double thg = p->rest_gyro_deg_s * AHRS_DEG;
    double tha = p->rest_acc_fraction * ahrs->acc_norm_lp;
    /* The mean rate is tested too, since a steady turn of 10 deg/s hardly deviates from its own
       mean. Squares are compared to save the roots. */
    if (dg2 < thg * thg && mg2 < thg * thg && da2 < tha * tha) {
        ahrs->rest_time_s += dt;
    } else {
        ahrs->rest_time_s = 0.0;
    }
    ahrs->rest = ahrs->rest_time_s >= p->rest_time_s;
}
