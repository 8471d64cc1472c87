#include <float.h>
#include <math.h>

#include "ahrs_math.h"
#include "ahrs_stages.h"

/* Growth of the bias uncertainty about the vertical, relative to the other axes. */
static const double VERTICAL_FORGETTING = 1e-4;

/* The measurement noises are rate densities: a sample of length dt carries
 * dt seconds' worth of information, whatever the sample rate. */

void ahrs_bias_reset(OrvoAhrs* ahrs) {
    double s = ahrs->params.bias_sigma_init_deg_s * AHRS_DEG;
    for (int i = 0; i < 3; ++i) ahrs->bias[i] = 0.0;
    for (int i = 0; i < 9; ++i) ahrs->bias_p[i] = (i % 4 == 0) ? s * s : 0.0;
}

void ahrs_bias_predict(OrvoAhrs* ahrs, const double q6[4], double dt, double down[3]) {
    const OrvoAhrsParams* p = &ahrs->params;
    double s = p->bias_sigma_init_deg_s * AHRS_DEG;
    double q = s * s * dt / p->bias_forgetting_s;
    /* The accelerometer never sees the bias about the vertical: its
     * uncertainty grows much slower, so that what rest taught stays.
     * Q = q (I - (1 - f) u u^T), u the vertical in body axes. */
    double w = q6[0], x = q6[1], y = q6[2], z = q6[3];
    double u[3] = {2.0 * (x * z - w * y), 2.0 * (y * z + w * x), 1.0 - 2.0 * (x * x + y * y)};
    down[0] = u[0], down[1] = u[1], down[2] = u[2];
    double* P = ahrs->bias_p;
    /* P is symmetric (the updates keep it so) and stays so: each correlation
     * is computed, and limited, once for both of its entries */
    double fu[3];
    for (int i = 0; i < 3; ++i) fu[i] = (1.0 - VERTICAL_FORGETTING) * u[i];
    for (int i = 0; i < 3; ++i) {
        P[4 * i] += q * (1.0 - fu[i] * u[i]);
        for (int j = i + 1; j < 3; ++j) {
            double d = q * (0.0 - fu[i] * u[j]);
            P[3 * i + j] += d;
            P[3 * j + i] += d;
        }
    }
    /* no more uncertain than at start; the correlations stay within 1 */
    for (int i = 0; i < 3; ++i) {
        if (P[4 * i] > s * s) P[4 * i] = s * s;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            double lim2 = P[4 * i] * P[4 * j], pij = P[3 * i + j];
            /* well inside the limit (the usual case): no square root needed */
            if (lim2 > 1e-290 && pij * pij < lim2 * (1.0 - 1e-14)) continue;
            double lim = sqrt(lim2);
            if (pij > lim) pij = lim;
            if (pij < -lim) pij = -lim;
            P[3 * i + j] = P[3 * j + i] = pij;
        }
    }
}

static void clip_bias(OrvoAhrs* ahrs) {
    double lim = ahrs->params.bias_limit_deg_s * AHRS_DEG;
    for (int i = 0; i < 3; ++i) {
        if (ahrs->bias[i] > lim) ahrs->bias[i] = lim;
        if (ahrs->bias[i] < -lim) ahrs->bias[i] = -lim;
    }
}

/* P = (P + P^T) / 2 keeps rounding from breaking the symmetry. */
static void symmetrise(double p[9]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            double m = 0.5 * (p[3 * i + j] + p[3 * j + i]);
            p[3 * i + j] = p[3 * j + i] = m;
        }
    }
}

/* Trust in the motion measurement: linear acceleration that the low-pass
 * has not averaged out turns the correction as a bias would, so the
 * measurement noise grows with the recent mean square of the linear
 * acceleration, (LIN_ACC_REF_G of gravity)^2 doubling it; averaged over
 * LIN_ACC_TAU_S. A turning head with little linear acceleration still
 * teaches the bias at the full rate. */
static const double LIN_ACC_REF_G = 0.03;
static const double LIN_ACC_TAU_S = 1.0;

void ahrs_bias_motion_step(OrvoAhrs* ahrs, const double q6[4], const double acc[3], double acc2,
                           const double corr_rate[3], const AhrsLpCoef* lpc, int update, double down[3]) {
    const OrvoAhrsParams* p = &ahrs->params;
    double w = q6[0], x = q6[1], y = q6[2], z = q6[3];
    /* the linear acceleration's square, R acc + g up: |acc|^2 + 2 g (R acc)_z + g^2
     * (in the caller's unit; over gravity's square where it is used) */
    double g = ahrs->acc_norm_lp;
    double u0 = 2.0 * (x * z - w * y), u1 = 2.0 * (y * z + w * x), u2 = 1.0 - 2.0 * (x * x + y * y);
    down[0] = u0, down[1] = u1, down[2] = u2;
    double az = u0 * acc[0] + u1 * acc[1] + u2 * acc[2];
    double la2 = acc2 + 2.0 * g * az + g * g;
    if (la2 < 0.0) la2 = 0.0; /* rounding */
    double kl = lpc->dt * (1.0 / LIN_ACC_TAU_S);
    ahrs->lin_acc_lp += (kl < 1.0 ? kl : 1.0) * (la2 - ahrs->lin_acc_lp);
    /* the first two rows of R and R b_hat, low-passed as the accelerometer is */
    double in[8] = {1.0 - 2.0 * (y * y + z * z),
                    2.0 * (x * y - w * z),
                    2.0 * (x * z + w * y),
                    2.0 * (x * y + w * z),
                    1.0 - 2.0 * (x * x + z * z),
                    2.0 * (y * z - w * x),
                    0.0,
                    0.0};
    const double* b = ahrs->bias;
    in[6] = in[0] * b[0] + in[1] * b[1] + in[2] * b[2];
    in[7] = in[3] * b[0] + in[4] * b[1] + in[5] * b[2];
    const double* lp = ahrs_lp_step(&ahrs->bias_lp, in, 8, lpc);
    /* while the low-pass is still the start's running mean, each sample moves
     * the mean, and the correction with it, by far more than a bias would */
    if (!update || ahrs->bias_lp.elapsed_s < lpc->tau) return;
    double dt = lpc->dt;
    double h[2][3] = {{lp[0], lp[1], lp[2]}, {lp[3], lp[4], lp[5]}};
    double sm = p->bias_sigma_motion_deg_s * AHRS_DEG;
    double g2 = g * g;
    double r = sm * sm * (g2 + ahrs->lin_acc_lp * (1.0 / (LIN_ACC_REF_G * LIN_ACC_REF_G))) / (dt * g2);
    /* gravity in a unit whose square underflows: no measurement noise to weigh by */
    if (!(r <= DBL_MAX)) return;
    double* P = ahrs->bias_p;
    double ph[3][2]; /* P H^T */
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 2; ++k) {
            ph[i][k] = P[3 * i] * h[k][0] + P[3 * i + 1] * h[k][1] + P[3 * i + 2] * h[k][2];
        }
    }
    double s00 = h[0][0] * ph[0][0] + h[0][1] * ph[1][0] + h[0][2] * ph[2][0] + r;
    double s01 = h[0][0] * ph[0][1] + h[0][1] * ph[1][1] + h[0][2] * ph[2][1];
    double s11 = h[1][0] * ph[0][1] + h[1][1] * ph[1][1] + h[1][2] * ph[2][1] + r;
    double det = s00 * s11 - s01 * s01;
    if (!(det > 0.0)) return;
    double id = 1.0 / det;
    double i00 = s11 * id, i01 = -s01 * id, i11 = s00 * id;
    /* innovation: measured LP(R) b minus its prediction with b_hat */
    double nu0 = -corr_rate[0] + lp[6] - (h[0][0] * b[0] + h[0][1] * b[1] + h[0][2] * b[2]);
    double nu1 = -corr_rate[1] + lp[7] - (h[1][0] * b[0] + h[1][1] * b[1] + h[1][2] * b[2]);
    double kg[3][2];
    for (int i = 0; i < 3; ++i) {
        kg[i][0] = ph[i][0] * i00 + ph[i][1] * i01;
        kg[i][1] = ph[i][0] * i01 + ph[i][1] * i11;
        ahrs->bias[i] += kg[i][0] * nu0 + kg[i][1] * nu1;
    }
    /* P = P - K (H P) with H P = (P H^T)^T */
    double np[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) np[3 * i + j] = P[3 * i + j] - (kg[i][0] * ph[j][0] + kg[i][1] * ph[j][1]);
    }
    for (int i = 0; i < 9; ++i) P[i] = np[i];
    symmetrise(P);
    clip_bias(ahrs);
}

void ahrs_bias_rest_step(OrvoAhrs* ahrs, const double mean_gyro[3], double dt) {
    const OrvoAhrsParams* p = &ahrs->params;
    double sr = p->bias_sigma_rest_deg_s * AHRS_DEG;
    double r = sr * sr / dt;
    double* P = ahrs->bias_p;
    /* S = P + r I, symmetric 3x3: inverse by cofactors */
    double a = P[0] + r, b = P[1], c = P[2], d = P[4] + r, e = P[5], f = P[8] + r;
    double c00 = d * f - e * e, c01 = c * e - b * f, c02 = b * e - c * d;
    double c11 = a * f - c * c, c12 = b * c - a * e, c22 = a * d - b * b;
    double det = a * c00 + b * c01 + c * c02;
    if (!(det > 0.0)) return;
    double id = 1.0 / det;
    double si[9] = {c00 * id, c01 * id, c02 * id, c01 * id, c11 * id, c12 * id, c02 * id, c12 * id, c22 * id};
    double k[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            k[3 * i + j] = P[3 * i] * si[j] + P[3 * i + 1] * si[3 + j] + P[3 * i + 2] * si[6 + j];
        }
    }
    double nu[3] = {mean_gyro[0] - ahrs->bias[0], mean_gyro[1] - ahrs->bias[1], mean_gyro[2] - ahrs->bias[2]};
    for (int i = 0; i < 3; ++i) ahrs->bias[i] += k[3 * i] * nu[0] + k[3 * i + 1] * nu[1] + k[3 * i + 2] * nu[2];
    double np[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            np[3 * i + j] = P[3 * i + j] - (k[3 * i] * P[j] + k[3 * i + 1] * P[3 + j] + k[3 * i + 2] * P[6 + j]);
        }
    }
    for (int i = 0; i < 9; ++i) P[i] = np[i];
    symmetrise(P);
    clip_bias(ahrs);
}
