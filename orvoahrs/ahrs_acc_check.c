#include "ahrs_stages.h"

/* A head in use stays well below ACC_TRUST_G (the benchmark's fastest hand
 * motion peaks at 5.5 g); beyond ACC_LIMIT_G only a blow or a sensor fault
 * gives a reading, and common tracker accelerometers read at most 16 g per
 * axis. In between, the sample's weight falls linearly to 0, so that what a
 * reading near the limit can do is bounded and there is no step at it. */
static const double ACC_TRUST_G = 0.5 * ORVOAHRS_ACC_LIMIT_G;
static const double ACC_LIMIT_G = ORVOAHRS_ACC_LIMIT_G;
/* Readings off the learned gravity by more than ACC_LIMIT_G (either way) for
 * this long mean the scale itself was wrong (a bad first sample, a sensor
 * that came back): the inclination starts again from the current reading. */
static const double ACC_RESCALE_S = 5.0;

double ahrs_acc_weight(OrvoAhrs* ahrs, double norm, double dt, int* restart) {
    *restart = 0;
    /* well within (1 / ACC_LIMIT_G, ACC_TRUST_G) times gravity, as nearly
     * every reading is: no division needed */
    double g = ahrs->acc_norm_lp;
    if (norm < 0.99 * ACC_TRUST_G * g && norm * ACC_LIMIT_G > 1.01 * g) {
        ahrs->acc_off_scale_s = 0.0;
        return 1.0;
    }
    double ratio = norm / g;
    if (ratio > ACC_LIMIT_G || ratio * ACC_LIMIT_G < 1.0) {
        ahrs->acc_off_scale_s += dt;
        if (ahrs->acc_off_scale_s >= ACC_RESCALE_S) {
            ahrs->acc_off_scale_s = 0.0;
            *restart = 1;
            return 0.0;
        }
    } else {
        ahrs->acc_off_scale_s = 0.0;
    }
    if (ratio > ACC_LIMIT_G) return 0.0;
    if (ratio > ACC_TRUST_G) return (ACC_LIMIT_G - ratio) / (ACC_LIMIT_G - ACC_TRUST_G);
    return 1.0;
}
