/*
 * Orvoahrs: an attitude estimator for gyroscope + accelerometer (6-axis) or
 * gyroscope + accelerometer + magnetometer (9-axis) trackers.
 *
 * The caller owns one OrvoAhrs per device, fills an OrvoAhrsParams (start
 * from orvoahrs_default_params), calls orvoahrs_init once and orvoahrs_update
 * once per sample. Nothing is allocated; every call runs in constant time.
 *
 * Frames and conventions
 *   Body frame   x forward, y right, z down. Give every sensor in these axes
 *                (a z-up board: negate y and z of all three sensors).
 *   Earth frame  north-east-down (NED). In 6-axis use "north" is the heading
 *                the tracker had at start-up; in 9-axis use it is the
 *                horizontal part of the magnetic field.
 *   Quaternion   q = (w, x, y, z) turns body vectors into earth vectors:
 *                v_earth = q v_body q*.
 *   Angles       roll, pitch, yaw of R = Rz(yaw) Ry(pitch) Rx(roll), R taking
 *                body axes to earth axes (Orvomath's primary frame); radians,
 *                yaw and roll in (-pi, pi], pitch in [-pi/2, pi/2].
 *   Gyroscope    angular rate of the body, right-handed about the body axes,
 *                in rad/s or deg/s (OrvoAhrsParams.gyro_unit).
 *   Accelerometer specific force (a level board at rest reads (0, 0, -1) g);
 *                any unit (g, m/s^2, raw counts) as long as it stays the same.
 *   Magnetometer any unit as long as it stays the same; hard- and soft-iron
 *                calibrated.
 *
 * Bad input (NaN, infinite, magnitudes above ORVOAHRS_INPUT_LIMIT, a gyroscope
 * above ORVOAHRS_GYRO_LIMIT_RAD_S, an accelerometer above ORVOAHRS_ACC_LIMIT_G
 * times gravity) is skipped sensor by sensor and never reaches the state;
 * orvoahrs_update reports what it used.
 */
#ifndef ORVOAHRS_H
#define ORVOAHRS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Gyroscope units (OrvoAhrsParams.gyro_unit). */
#define ORVOAHRS_GYRO_RAD_S 0
#define ORVOAHRS_GYRO_DEG_S 1

/* Inputs above these magnitudes are treated as bad. */
#define ORVOAHRS_INPUT_LIMIT 1e12 /* accelerometer, magnetometer, any unit */
/* About 2900 deg/s: three times the fastest voluntary head turn, above the
 * 2000 deg/s range of common tracker gyroscopes. */
#define ORVOAHRS_GYRO_LIMIT_RAD_S 50.0
/* Accelerometer readings above this many times the learned gravity are
 * skipped (no head in use comes near; common tracker accelerometers read at
 * most 16 g); from half of it their weight falls linearly towards the limit. */
#define ORVOAHRS_ACC_LIMIT_G 16.0
#define ORVOAHRS_DT_LIMIT_S 1.0 /* a longer step than this is a gap: the sample is skipped */
#define ORVOAHRS_DT_MIN_S 1e-6  /* so is a shorter one */

/* OrvoAhrsParams.mag_delay_s: the magnetometer's lag behind the gyroscope,
 * at most ORVOAHRS_MAG_DELAY_LIMIT_S; ORVOAHRS_MAG_DELAY_ESTIMATE (the
 * default) estimates it from the field, from none, within that limit. */
#define ORVOAHRS_MAG_DELAY_ESTIMATE (-1.0)
#define ORVOAHRS_MAG_DELAY_LIMIT_S 0.2

/* Bits of orvoahrs_update's result and of orvoahrs_status. */
#define ORVOAHRS_USED_GYRO 0x01     /* the gyroscope sample was integrated */
#define ORVOAHRS_USED_ACC 0x02      /* the accelerometer sample corrected the inclination */
#define ORVOAHRS_USED_MAG 0x04      /* the magnetometer sample corrected the heading */
#define ORVOAHRS_REST 0x10          /* the tracker is at rest (fast bias learning) */
#define ORVOAHRS_MAG_DISTURBED 0x20 /* the field differs from its reference: heading held */
#define ORVOAHRS_INITIALISED 0x40   /* the attitude has been set from the accelerometer */
#define ORVOAHRS_HEADING_SET 0x80   /* the heading has been set from the magnetometer */

/* The estimator's parameters. Times in seconds, angles in degrees, rates in
 * deg/s; the defaults suit head and hand motion at 50 to 1000 samples/s. */
typedef struct OrvoAhrsParams {
    int gyro_unit;                  /* ORVOAHRS_GYRO_RAD_S or ORVOAHRS_GYRO_DEG_S */
    double mag_delay_s;             /* magnetometer lag, s, or ORVOAHRS_MAG_DELAY_ESTIMATE (the default) */
    double tau_acc_s;               /* accelerometer low-pass in the gyro-integrated frame (3.0) */
    double tau_mag_s;               /* heading correction time constant (9.0) */
    double rest_gyro_deg_s;         /* rest: gyroscope within this of its 0.5 s mean, and the mean below it (2.0) */
    double rest_acc_fraction;       /* rest: accelerometer within this fraction of gravity of its mean (0.05) */
    double rest_time_s;             /* rest: conditions held this long (1.5) */
    double bias_sigma_init_deg_s;   /* bias uncertainty at start (0.5) */
    double bias_sigma_motion_deg_s; /* bias measurement noise in motion, deg/s times sqrt(s) (0.3) */
    double bias_sigma_rest_deg_s;   /* bias measurement noise at rest, deg/s times sqrt(s) (0.1) */
    double bias_forgetting_s;       /* time for the bias uncertainty to grow back to its start value (100) */
    double bias_limit_deg_s;        /* the estimated bias stays within this (2.0) */
    /* the heading gain falls from 1 on the field's reference to 0 at these two limits */
    double mag_norm_fraction;      /* disturbed: field norm off its reference by more than this fraction (0.1) */
    double mag_dip_deg;            /* disturbed: dip off its reference by more than this (10) */
    double mag_new_first_s;        /* a steady field becomes the first reference after this (5) */
    double mag_new_s;              /* a steady new field, seen while turning, replaces the reference after this (40) */
    double mag_new_min_gyro_deg_s; /* turning rate that counts towards mag_new_s (20) */
    double mag_current_tau_s;      /* low-pass of the field's norm and dip before they are compared (0.05) */
    double mag_min_undisturbed_s;  /* the field is sound again after this long within the limits (0.5) */
    double mag_max_rejection_s;    /* longest time the heading is held on the gyroscope alone (60) */
    double mag_recovery_factor;    /* heading correction speed-up after a disturbance (2) */
} OrvoAhrsParams;

/* Second-order Butterworth low-pass of up to 8 values. */
typedef struct OrvoAhrsLowPass {
    double z1[8], z2[8]; /* filter state */
    double out[8];
    double count, elapsed_s; /* samples and time seen, for the start-up mean */
} OrvoAhrsLowPass;

/* That low-pass's coefficients for a step dt and time constant tau, and the
 * first-order gain of the same dt and tau. */
typedef struct OrvoAhrsLpCoef {
    double dt, tau;
    double b0, b1, b2, a1, a2;
    double gain;
} OrvoAhrsLpCoef;

/* The estimator's state. The caller owns it; its fields are private. */
typedef struct OrvoAhrs {
    OrvoAhrsParams params;
    double period_s;         /* fixed sample period (dt <= 0 in orvoahrs_update) */
    double q_gyro[4];        /* body to almost-inertial frame, gyro-integrated */
    double q_inc[4];         /* almost-inertial frame to the inclination-corrected earth frame */
    double heading_rad;      /* heading correction about the earth's z axis */
    OrvoAhrsLowPass acc_lp;  /* accelerometer in the almost-inertial frame */
    OrvoAhrsLowPass bias_lp; /* the same low-pass of the bias's effect on the correction */
    OrvoAhrsLpCoef acc_lpc;  /* their coefficients, kept while dt and tau_acc_s stay */
    double acc_norm_lp;      /* mean accelerometer norm (gravity in the caller's unit) */
    double acc_off_scale_s;  /* time the readings have been far off that gravity */
    double corr_rate[3];     /* last inclination correction rate, earth frame, rad/s */
    double lin_acc_lp;       /* recent mean square linear acceleration, the accelerometer's unit squared */
    /* gyroscope bias (rad/s) and its covariance */
    double bias[3];
    double bias_p[9];
    /* rest detection */
    double rest_gyro_lp[3];
    double rest_acc_lp[3];
    double rest_time_s;
    int rest;
    /* magnetic field reference and disturbance */
    double mag_norm_lp, mag_dip_lp; /* current field, short low-pass */
    double mag_ref_norm, mag_ref_dip;
    double mag_cand_norm, mag_cand_dip, mag_cand_time_s;
    double mag_undisturbed_s;
    double mag_reject_s;
    double mag_recovery_s;
    double mag_count;
    /* magnetometer lag (s) and its estimate's averages */
    double mag_lag_s, mag_lag_cross, mag_lag_rate2, mag_lag_err_lp, mag_lag_rate_lp;
    int mag_ref_valid;
    int mag_disturbed;
    int status;
} OrvoAhrs;

/* The default parameters. */
void orvoahrs_default_params(OrvoAhrsParams* params);

/* The tunable parameters by name (the field names above, gyro_unit aside):
 * the name of parameter index (0, 1, ...), NULL past the last one. */
const char* orvoahrs_param_name(int index);
/* The field of the named parameter, or NULL for an unknown name. */
double* orvoahrs_param_field(OrvoAhrsParams* params, const char* name);
/* Sets the named parameter: 0, -1 for an unknown name, -2 (params unchanged)
 * for a value out of range. */
int orvoahrs_param_set(OrvoAhrsParams* params, const char* name, double value);

/* Sets the state to its start: no attitude yet (the first accelerometer sample
 * sets the inclination, the first magnetometer sample the heading), zero bias.
 * period_s is the sample period used when orvoahrs_update gets dt_s <= 0,
 * within [ORVOAHRS_DT_MIN_S, ORVOAHRS_DT_LIMIT_S].
 * Returns 0, or -1 (state untouched) when a parameter is out of range. */
int orvoahrs_init(OrvoAhrs* ahrs, const OrvoAhrsParams* params, double period_s);

/* One sample. gyro, acc: 3 values each; mag: 3 values or NULL (6-axis).
 * dt_s: time since the previous sample, or <= 0 for the fixed period; a NaN
 * or one outside [ORVOAHRS_DT_MIN_S, ORVOAHRS_DT_LIMIT_S] skips the sample.
 * Returns the ORVOAHRS_USED_* bits of what the sample changed, with the
 * status bits; 0, changing nothing, for a state orvoahrs_init never set up
 * (a zeroed one). */
int orvoahrs_update(OrvoAhrs* ahrs, const double gyro[3], const double acc[3], const double mag[3], double dt_s);

/* The attitude, body to earth (w, x, y, z); with heading from the magnetometer
 * in 9-axis use. */
void orvoahrs_quaternion(const OrvoAhrs* ahrs, double q[4]);
/* The same without the magnetometer's heading correction (6-axis attitude). */
void orvoahrs_quaternion_6axis(const OrvoAhrs* ahrs, double q[4]);
/* roll, pitch, yaw (radians) of orvoahrs_quaternion; any pointer may be NULL. */
void orvoahrs_euler(const OrvoAhrs* ahrs, double* roll, double* pitch, double* yaw);
/* roll, pitch, yaw (radians) of any body-to-earth quaternion, of any scale.
 * Infinite components are taken as its direction (each +-1, the finite ones
 * 0); a quaternion holding a NaN, or all zero, gives 0, 0, 0. */
void orvoahrs_quaternion_to_euler(const double q[4], double* roll, double* pitch, double* yaw);
/* The estimated gyroscope bias in the gyroscope's unit (subtracted from every sample). */
void orvoahrs_gyro_bias(const OrvoAhrs* ahrs, double bias[3]);
/* The magnetometer's lag behind the gyroscope (s) that the field is
 * compensated for: mag_delay_s, or the estimate so far. */
double orvoahrs_mag_delay(const OrvoAhrs* ahrs);
/* The status bits (ORVOAHRS_REST, ORVOAHRS_MAG_DISTURBED, ...). */
int orvoahrs_status(const OrvoAhrs* ahrs);

#ifdef __cplusplus
}
#endif

#endif
