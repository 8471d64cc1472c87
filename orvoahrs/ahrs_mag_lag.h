/* The magnetometer's lag, for ahrs_mag_step alone: inline, as they run on
 * every magnetometer sample. rate is the bias-corrected body rate (rad/s), or
 * NULL without a gyroscope sample. A reading is turned on by the turn over
 * the lag; and, with the lag to estimate, the heading error (rad, field minus
 * estimate, of a sound field) of a compensated reading against the turn rate
 * about the vertical moves the lag towards none left. */
#ifndef ORVOAHRS_AHRS_MAG_LAG_H
#define ORVOAHRS_AHRS_MAG_LAG_H

#include "orvoahrs.h"

/* The estimate's averages: the products below over LAG_AVERAGE_S, and the
 * estimate moves by their ratio over LAG_ADAPT_S. */
#define AHRS_LAG_AVERAGE_S 10.0
#define AHRS_LAG_ADAPT_S 10.0
/* Turn rates about the vertical well below this (rad/s, about 30 deg/s) say
 * little about the lag: the ratio's denominator never falls below its square. */
#define AHRS_LAG_MIN_RATE 0.5
/* Heading error and rate are high-passed over this (s); errors clipped to
 * this (rad) so that a jump of the field weighs no more than a turn. */
#define AHRS_LAG_HIGH_PASS_S 2.0
#define AHRS_LAG_ERR_CLIP 0.05

static inline void ahrs_mag_lag_reset(OrvoAhrs* ahrs) {
    double d = ahrs->params.mag_delay_s;
    ahrs->mag_lag_s = d >= 0.0 ? d : 0.0;
    ahrs->mag_lag_cross = ahrs->mag_lag_rate2 = 0.0;
    ahrs->mag_lag_err_lp = ahrs->mag_lag_rate_lp = 0.0;
}

static inline void ahrs_mag_lag_compensate(const OrvoAhrs* ahrs, const double rate[3], const double mag[3],
                                           double out[3]) {
    double lag = ahrs->mag_lag_s;
    if (!rate || !(lag > 0.0)) {
        out[0] = mag[0], out[1] = mag[1], out[2] = mag[2];
        return;
    }
    /* the reading is the field lag seconds ago; in body axes a vector fixed
     * in the earth turns by -w per second, so the field now is the reading
     * turned by -w lag */
    /* Rodrigues to second order in the turn a = -w lag (a few degrees):
     * m + a x m + (a x (a x m)) / 2 = m + lag (m x w) + lag^2 / 2 ((m x w) x w),
     * the lag applied last: the rate comes late (after the bias's update) */
    const double* w = rate;
    double c[3] = {mag[1] * w[2] - mag[2] * w[1], mag[2] * w[0] - mag[0] * w[2], mag[0] * w[1] - mag[1] * w[0]};
    double cc[3] = {c[1] * w[2] - c[2] * w[1], c[2] * w[0] - c[0] * w[2], c[0] * w[1] - c[1] * w[0]};
    double half2 = 0.5 * lag * lag;
    for (int i = 0; i < 3; ++i) out[i] = (mag[i] + lag * c[i]) + half2 * cc[i];
}

/* down: the third row of R (body to earth) of the attitude without heading,
 * (R^T e_z, as ahrs_bias_predict and ahrs_bias_motion_step give it). */
static inline void ahrs_mag_lag_learn(OrvoAhrs* ahrs, const double down[3], const double rate[3], double heading_err,
                                      double dt) {
    if (!rate || !(ahrs->params.mag_delay_s < 0.0)) return;
    /* the turn rate about the vertical */
    double rv = down[0] * rate[0] + down[1] * rate[1] + down[2] * rate[2];
    /* both high-passed: a heading offset, slow beside a turn, says nothing.
     * The averages' gains are dt / tau (no division; tau well above dt) */
    double kh = dt * (1.0 / AHRS_LAG_HIGH_PASS_S);
    if (kh > 1.0) kh = 1.0;
    ahrs->mag_lag_err_lp += kh * (heading_err - ahrs->mag_lag_err_lp);
    ahrs->mag_lag_rate_lp += kh * (rv - ahrs->mag_lag_rate_lp);
    double wv = rv - ahrs->mag_lag_rate_lp, e = heading_err - ahrs->mag_lag_err_lp;
    if (e > AHRS_LAG_ERR_CLIP) e = AHRS_LAG_ERR_CLIP;
    if (e < -AHRS_LAG_ERR_CLIP) e = -AHRS_LAG_ERR_CLIP;
    /* a residual lag L shows as a heading error of -L wv during turns */
    double k = dt * (1.0 / AHRS_LAG_AVERAGE_S);
    if (k > 1.0) k = 1.0;
    ahrs->mag_lag_cross += k * (wv * e - ahrs->mag_lag_cross);
    ahrs->mag_lag_rate2 += k * (wv * wv - ahrs->mag_lag_rate2);
    const double floor2 = AHRS_LAG_MIN_RATE * AHRS_LAG_MIN_RATE;
    double den = ahrs->mag_lag_rate2 > floor2 ? ahrs->mag_lag_rate2 : floor2;
    double lag = ahrs->mag_lag_s - (dt * (1.0 / AHRS_LAG_ADAPT_S)) * ahrs->mag_lag_cross / den;
    if (lag < 0.0) lag = 0.0;
    if (lag > ORVOAHRS_MAG_DELAY_LIMIT_S) lag = ORVOAHRS_MAG_DELAY_LIMIT_S;
    ahrs->mag_lag_s = lag;
}

#endif
