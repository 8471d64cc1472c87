#include "ahrs_math.h"
#include "ahrs_stages.h"

/* The estimate's averages: the products below over LAG_AVERAGE_S, and the
 * estimate moves by their ratio over LAG_ADAPT_S. */
static const double LAG_AVERAGE_S = 10.0;
static const double LAG_ADAPT_S = 10.0;
/* Turn rates about the vertical well below this (rad/s, about 30 deg/s) say
 * little about the lag: the ratio's denominator never falls below its square. */
static const double LAG_MIN_RATE = 0.5;
/* Heading error and rate are high-passed over this (s); errors clipped to
 * this (rad) so that a jump of the field weighs no more than a turn. */
static const double LAG_HIGH_PASS_S = 2.0;
static const double LAG_ERR_CLIP = 0.05;

void ahrs_mag_lag_reset(OrvoAhrs* ahrs) {
    double d = ahrs->params.mag_delay_s;
    ahrs->mag_lag_s = d >= 0.0 ? d : 0.0;
    ahrs->mag_lag_cross = ahrs->mag_lag_rate2 = 0.0;
    ahrs->mag_lag_err_lp = ahrs->mag_lag_rate_lp = 0.0;
}

void ahrs_mag_lag_compensate(const OrvoAhrs* ahrs, const double rate[3], const double mag[3], double out[3]) {
    double lag = ahrs->mag_lag_s;
    if (!rate || !(lag > 0.0)) {
        out[0] = mag[0], out[1] = mag[1], out[2] = mag[2];
        return;
    }
    /* the reading is the field lag seconds ago; in body axes a vector fixed
     * in the earth turns by -w per second, so the field now is the reading
     * turned by -w lag */
    /* Rodrigues to second order in the turn a = -w lag (a few degrees):
     * m + a x m + (a x (a x m)) / 2 */
    double a[3] = {-rate[0] * lag, -rate[1] * lag, -rate[2] * lag};
    double c[3] = {a[1] * mag[2] - a[2] * mag[1], a[2] * mag[0] - a[0] * mag[2], a[0] * mag[1] - a[1] * mag[0]};
    double cc[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
    for (int i = 0; i < 3; ++i) out[i] = mag[i] + c[i] + 0.5 * cc[i];
}

void ahrs_mag_lag_learn(OrvoAhrs* ahrs, const double q6[4], const double rate[3], double heading_err, double dt) {
    if (!rate || !(ahrs->params.mag_delay_s < 0.0)) return;
    /* the turn rate about the vertical: the third row of R times the rate */
    double w = q6[0], x = q6[1], y = q6[2], z = q6[3];
    double rv = 2.0 * (x * z - w * y) * rate[0] + 2.0 * (y * z + w * x) * rate[1] + (1.0 - 2.0 * (x * x + y * y)) * rate[2];
    /* both high-passed: a heading offset, slow beside a turn, says nothing.
     * The averages' gains are dt / tau (no division; tau well above dt) */
    double kh = dt * (1.0 / LAG_HIGH_PASS_S);
    if (kh > 1.0) kh = 1.0;
    ahrs->mag_lag_err_lp += kh * (heading_err - ahrs->mag_lag_err_lp);
    ahrs->mag_lag_rate_lp += kh * (rv - ahrs->mag_lag_rate_lp);
    double wv = rv - ahrs->mag_lag_rate_lp, e = heading_err - ahrs->mag_lag_err_lp;
    if (e > LAG_ERR_CLIP) e = LAG_ERR_CLIP;
    if (e < -LAG_ERR_CLIP) e = -LAG_ERR_CLIP;
    /* a residual lag L shows as a heading error of -L wv during turns */
    double k = dt * (1.0 / LAG_AVERAGE_S);
    if (k > 1.0) k = 1.0;
    ahrs->mag_lag_cross += k * (wv * e - ahrs->mag_lag_cross);
    ahrs->mag_lag_rate2 += k * (wv * wv - ahrs->mag_lag_rate2);
    const double floor2 = LAG_MIN_RATE * LAG_MIN_RATE;
    double den = ahrs->mag_lag_rate2 > floor2 ? ahrs->mag_lag_rate2 : floor2;
    double lag = ahrs->mag_lag_s - (dt / LAG_ADAPT_S) * ahrs->mag_lag_cross / den;
    if (lag < 0.0) lag = 0.0;
    if (lag > ORVOAHRS_MAG_DELAY_LIMIT_S) lag = ORVOAHRS_MAG_DELAY_LIMIT_S;
    ahrs->mag_lag_s = lag;
}
