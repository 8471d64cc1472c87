/* The estimator's stages; each updates its part of OrvoAhrs. */
#ifndef ORVOAHRS_AHRS_STAGES_H
#define ORVOAHRS_AHRS_STAGES_H

#include "orvoahrs.h"

/* All parameters within their ranges. */
int ahrs_params_valid(const OrvoAhrsParams* p);

/* Gain of a first-order low-pass with time constant tau over a step dt. */
double ahrs_lp_gain(double dt, double tau);

/* Second-order low-pass (two first-order sections of tau/2 each); a running
 * mean until the mean's gain falls below the filter's. Returns the output. */
void ahrs_lp3_reset(OrvoAhrsLowPass3* lp);
const double* ahrs_lp3_step(OrvoAhrsLowPass3* lp, const double x[3], double dt, double tau);

/* Rest detection on the gyroscope (rad/s) and accelerometer deviations from
 * their recent means. */
void ahrs_rest_step(OrvoAhrs* ahrs, const double gyro[3], const double acc[3], double dt);

/* Gyroscope bias: a Kalman filter on the three bias components. */
void ahrs_bias_reset(OrvoAhrs* ahrs);
void ahrs_bias_predict(OrvoAhrs* ahrs, double dt);
/* In motion: corr_rate (earth frame, rad/s) is the inclination correction's
 * rate; only its horizontal part is a measurement, through the rows of the
 * body-to-earth rotation of q6. */
void ahrs_bias_motion_step(OrvoAhrs* ahrs, const double q6[4], const double corr_rate[3], double dt);
/* At rest: the mean gyroscope reading (rad/s) measures the bias directly. */
void ahrs_bias_rest_step(OrvoAhrs* ahrs, const double mean_gyro[3], double dt);

/* Heading from the magnetometer with disturbance rejection. q6 is the
 * inclination-corrected attitude; turn_rate the gyroscope's rate (rad/s).
 * Returns 1 when the sample corrected the heading. */
void ahrs_mag_reset(OrvoAhrs* ahrs);
int ahrs_mag_step(OrvoAhrs* ahrs, const double q6[4], const double mag[3], double turn_rate, double dt);

#endif
