/* The estimator's stages; each updates its part of OrvoAhrs. */
#ifndef ORVOAHRS_AHRS_STAGES_H
#define ORVOAHRS_AHRS_STAGES_H

#include "orvoahrs.h"

/* All parameters within their ranges. */
int ahrs_params_valid(const OrvoAhrsParams* p);

/* Gain of a first-order low-pass with time constant tau over a step dt. */
static inline double ahrs_lp_gain(double dt, double tau) { return tau > 0.0 ? dt / (tau + dt) : 1.0; }

/* Second-order Butterworth low-pass of n <= 8 values, cut-off sqrt(2) / (2 pi
 * tau), for any step dt. For its first tau seconds it gives the running mean,
 * then starts from that mean as its steady state. Returns the output. The
 * coefficients of a step are computed once for all filters with its dt and
 * tau. */
typedef OrvoAhrsLpCoef AhrsLpCoef;
void ahrs_lp_coef(AhrsLpCoef* c, double dt, double tau);
void ahrs_lp_reset(OrvoAhrsLowPass* lp);
const double* ahrs_lp_step(OrvoAhrsLowPass* lp, const double* x, int n, const AhrsLpCoef* c);

/* The accelerometer's magnitude (norm, the caller's unit) against the
 * learned gravity: the sample's weight, 1 for any reading a head in use
 * gives, falling to 0 (skip the sample) for readings no head can produce.
 * Sets *restart when the readings have been off the learned scale for long
 * enough that the scale, not the readings, is wrong. */
double ahrs_acc_weight(OrvoAhrs* ahrs, double norm, double dt, int* restart);

/* Rest detection on the gyroscope (rad/s) and accelerometer deviations from
 * their recent means. */
void ahrs_rest_step(OrvoAhrs* ahrs, const double gyro[3], const double acc[3], double dt);

/* Gyroscope bias: a Kalman filter on the three bias components. */
void ahrs_bias_reset(OrvoAhrs* ahrs);
/* Uncertainty growth over dt; q6 the current attitude. down: set to the
 * third row of R (body to earth) of q6, the vertical in body axes. */
void ahrs_bias_predict(OrvoAhrs* ahrs, const double q6[4], double dt, double down[3]);
/* Every accelerometer sample: corr_rate (earth frame, rad/s) is the
 * inclination correction's rate; lp the accelerometer low-pass's step; acc
 * the sample and acc2 its squared norm (the measurement is trusted less
 * after linear acceleration). A bias b turns the gyro-integrated frame by
 * R b per second (R: body to earth, of q6); the correction answers with the
 * accelerometer's low-pass of that, so the horizontal part of
 * -corr_rate + LP(R b_hat) measures LP(R) b. update: 0 at rest (the filters
 * run on, the bias is left alone). down: set as ahrs_bias_predict sets it. */
void ahrs_bias_motion_step(OrvoAhrs* ahrs, const double q6[4], const double acc[3], double acc2,
                           const double corr_rate[3], const AhrsLpCoef* lp, int update, double down[3]);
/* At rest: the mean gyroscope reading (rad/s) measures the bias directly. */
void ahrs_bias_rest_step(OrvoAhrs* ahrs, const double mean_gyro[3], double dt);

/* Heading from the magnetometer with disturbance rejection. q6 is the
 * inclination-corrected attitude, down its vertical in body axes (set by the
 * bias stage from the same q6; read only with a rate); rate the
 * bias-corrected body rate (rad/s) or NULL; turn_rate the gyroscope's rate
 * (rad/s). The magnetometer's lag (ahrs_mag_lag.h) is compensated and,
 * unless given, estimated here.
 * Returns 1 when the sample corrected the heading. */
void ahrs_mag_reset(OrvoAhrs* ahrs);
int ahrs_mag_step(OrvoAhrs* ahrs, const double q6[4], const double down[3], const double mag[3], const double rate[3],
                  double turn_rate, double dt);

#endif
