#include "orvoahrs.h"

#include <math.h>

#include "ahrs_math.h"
#include "ahrs_stages.h"

int orvoahrs_init(OrvoAhrs* ahrs, const OrvoAhrsParams* params, double period_s) {
    if (!ahrs || !params || !ahrs_params_valid(params) ||
        !(period_s >= ORVOAHRS_DT_MIN_S && period_s <= ORVOAHRS_DT_LIMIT_S))
        return -1;
    ahrs->params = *params;
    ahrs->period_s = period_s;
    for (int i = 0; i < 4; ++i) ahrs->q_gyro[i] = ahrs->q_inc[i] = i == 0 ? 1.0 : 0.0;
    ahrs_lp_reset(&ahrs->acc_lp);
    ahrs_lp_reset(&ahrs->bias_lp);
    ahrs->acc_lpc.dt = 0.0; /* no step is that short: computed on the first */
    ahrs->acc_norm_lp = 0.0;
    ahrs->acc_off_scale_s = 0.0;
    ahrs->lin_acc_lp = 0.0;
    for (int i = 0; i < 3; ++i) {
        ahrs->corr_rate[i] = 0.0;
        ahrs->rest_gyro_lp[i] = ahrs->rest_acc_lp[i] = 0.0;
    }
    ahrs->rest_time_s = 0.0;
    ahrs->rest = 0;
    ahrs_bias_reset(ahrs);
    ahrs_mag_reset(ahrs);
    ahrs->status = 0;
    return 0;
}

static int vec_usable(const double* v, double limit) {
    /* A null pointer counts as unusable, which is how an absent sensor is passed over. */
    return v && ahrs_usable(v[0], limit) && ahrs_usable(v[1], limit) && ahrs_usable(v[2], limit);
}

/* The attitude without heading, as the stages use it: a product of two unit
 * quaternions, of unit length to rounding. */
static void q6_of(const OrvoAhrs* ahrs, double q[4]) { ahrs_qmul(ahrs->q_inc, ahrs->q_gyro, q); }

/* First accelerometer sample: the inclination from it alone. */
static void start(OrvoAhrs* ahrs, const double acc[3], double anorm, const double gyro[3]) {
    for (int i = 0; i < 4; ++i) ahrs->q_gyro[i] = i == 0 ? 1.0 : 0.0;
    ahrs_lp_reset(&ahrs->acc_lp);
    ahrs_lp_reset(&ahrs->bias_lp);
    AhrsLpCoef c;
    ahrs_lp_coef(&c, 0.0, ahrs->params.tau_acc_s);
    ahrs_lp_step(&ahrs->acc_lp, acc, 3, &c);
    ahrs_quat_to_up(acc, ahrs->q_inc); /* the accelerometer at rest points up */
    ahrs->acc_norm_lp = anorm;
    ahrs->acc_off_scale_s = 0.0;
    ahrs->lin_acc_lp = 0.0;
    for (int i = 0; i < 3; ++i) {
        ahrs->rest_acc_lp[i] = acc[i];
        ahrs->rest_gyro_lp[i] = gyro ? gyro[i] : 0.0;
    }
    ahrs->status |= ORVOAHRS_INITIALISED;
}

/* Inclination: the accelerometer turned into the gyro-integrated frame and
 * low-passed there (linear accelerations average out over tau_acc), then
 * the frame corrected so that the mean points up. weight (0, 1] scales the
 * sample's departure from the filter's current output; anorm is |acc|. */
static void correct_inclination(OrvoAhrs* ahrs, const double acc[3], double anorm, const AhrsLpCoef* lpc,
                                double weight) {
    double dt = lpc->dt;
    double a_i[3], a_e[3], qc[4];
    ahrs_rotate(ahrs->q_gyro, acc, a_i);
    if (weight < 1.0) {
        for (int i = 0; i < 3; ++i) a_i[i] = ahrs->acc_lp.out[i] + weight * (a_i[i] - ahrs->acc_lp.out[i]);
    }
    const double* lp = ahrs_lp_step(&ahrs->acc_lp, a_i, 3, lpc);
    ahrs_rotate(ahrs->q_inc, lp, a_e);
    ahrs_quat_to_up(a_e, qc);
    ahrs_qmul(qc, ahrs->q_inc, ahrs->q_inc);
    ahrs_qrenormalise(ahrs->q_inc);
    /* correction rate, earth frame: rotation vector of qc over dt */
    double two_rate = 2.0 / dt, s = qc[0] < 0.0 ? -two_rate : two_rate;
    for (int i = 0; i < 3; ++i) ahrs->corr_rate[i] = s * qc[i + 1];
    ahrs->acc_norm_lp += weight * lpc->gain * (anorm - ahrs->acc_norm_lp);
}

int orvoahrs_update(OrvoAhrs* ahrs, const double gyro[3], const double acc[3], const double mag[3], double dt_s) {
    /* a state orvoahrs_init never set (all zero: no period) is refused */
    if (!ahrs || !(ahrs->period_s >= ORVOAHRS_DT_MIN_S)) return 0;
    if (dt_s != dt_s) return ahrs->status; /* NaN: no time for this sample */
    double dt = dt_s > 0.0 ? dt_s : ahrs->period_s;
    /* a gap, or too short a step to divide by */
    if (!(dt >= ORVOAHRS_DT_MIN_S && dt <= ORVOAHRS_DT_LIMIT_S)) return ahrs->status;
    int used = 0;

    double g[3];
    int gyro_ok = vec_usable(gyro, ORVOAHRS_INPUT_LIMIT);
    if (gyro_ok) {
        double scale = ahrs->params.gyro_unit == ORVOAHRS_GYRO_DEG_S ? AHRS_DEG : 1.0;
        for (int i = 0; i < 3; ++i) g[i] = gyro[i] * scale;
        gyro_ok = vec_usable(g, ORVOAHRS_GYRO_LIMIT_RAD_S);
    }
    double acc2 = acc ? acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2] : 0.0;
    double anorm = sqrt(acc2);
    int acc_ok = vec_usable(acc, ORVOAHRS_INPUT_LIMIT) && anorm > 0.0;
    int mag_ok = vec_usable(mag, ORVOAHRS_INPUT_LIMIT) && mag[0] * mag[0] + mag[1] * mag[1] + mag[2] * mag[2] > 0.0;

    double acc_weight = 1.0;
    if (acc_ok && (ahrs->status & ORVOAHRS_INITIALISED)) {
        int restart;
        acc_weight = ahrs_acc_weight(ahrs, anorm, dt, &restart);
        if (restart) {
            ahrs->status &= ~ORVOAHRS_INITIALISED;
            ahrs->mag_count = 0.0; /* the heading is set again too */
        }
        acc_ok = acc_weight > 0.0 || restart;
    }
    if (!(ahrs->status & ORVOAHRS_INITIALISED)) {
        if (!acc_ok) return ahrs->status;
        start(ahrs, acc, anorm, gyro_ok ? g : 0);
        used |= ORVOAHRS_USED_ACC;
        acc_ok = 0;
    }

    /* the attitude without heading, kept while q_gyro and q_inc stay */
    double q6[4], down[3]; /* down: the vertical in body axes, of q6 once q6 is current */
    int q6_current = 0;
    double rate[3]; /* the turn rate this sample integrates, for the magnetometer's lag */
    if (gyro_ok) {
        double w[3];
        for (int i = 0; i < 3; ++i) {
            rate[i] = g[i] - ahrs->bias[i];
            w[i] = rate[i] * dt;
        }
        double dq[4];
        ahrs_quat_from_rotvec(w, dq);
        ahrs_qmul(ahrs->q_gyro, dq, ahrs->q_gyro);
        ahrs_qrenormalise(ahrs->q_gyro);
        q6_of(ahrs, q6);
        q6_current = 1;
        ahrs_bias_predict(ahrs, q6, dt, down);
        used |= ORVOAHRS_USED_GYRO;
    }

    if (acc_ok) {
        /* both low-passes of the accelerometer's time constant; a steady
         * sample rate keeps their coefficients */
        AhrsLpCoef* lpc = &ahrs->acc_lpc;
        if (!(lpc->dt == dt && lpc->tau == ahrs->params.tau_acc_s)) ahrs_lp_coef(lpc, dt, ahrs->params.tau_acc_s);
        correct_inclination(ahrs, acc, anorm, lpc, acc_weight);
        q6_current = 0;
        used |= ORVOAHRS_USED_ACC;
        if (gyro_ok) {
            ahrs_rest_step(ahrs, g, acc, dt);
            q6_of(ahrs, q6);
            q6_current = 1;
            ahrs_bias_motion_step(ahrs, q6, acc, acc2, ahrs->corr_rate, lpc, !ahrs->rest, down);
            if (ahrs->rest) ahrs_bias_rest_step(ahrs, ahrs->rest_gyro_lp, dt);
        }
    }

    if (mag_ok) {
        if (!q6_current) q6_of(ahrs, q6);
        double turn = gyro_ok ? ahrs_norm3(g) : 0.0;
        if (ahrs_mag_step(ahrs, q6, down, mag, gyro_ok ? rate : 0, turn, dt)) {
            used |= ORVOAHRS_USED_MAG;
            ahrs->status |= ORVOAHRS_HEADING_SET;
        }
    }

    ahrs->status &= ~(ORVOAHRS_REST | ORVOAHRS_MAG_DISTURBED);
    if (ahrs->rest) ahrs->status |= ORVOAHRS_REST;
    if (ahrs->mag_disturbed) ahrs->status |= ORVOAHRS_MAG_DISTURBED;
    return used | ahrs->status;
}

void orvoahrs_quaternion_6axis(const OrvoAhrs* ahrs, double q[4]) {
    q6_of(ahrs, q);
    ahrs_qrenormalise(q);
}

void orvoahrs_quaternion(const OrvoAhrs* ahrs, double q[4]) {
    double q6[4], qz[4];
    q6_of(ahrs, q6);
    ahrs_quat_z(ahrs->heading_rad, qz);
    ahrs_qmul(qz, q6, q);
    ahrs_qrenormalise(q);
}

/* Any quaternion brought to a scale whose squares neither overflow nor
 * vanish: divided by its largest component when that is far from 1 (as it
 * is, to the bit, otherwise); infinite components are taken as its direction
 * (+-1, the finite ones 0); one holding a NaN, or all zero, is the identity. */
static void euler_scale(const double q[4], double s[4]) {
    const double huge = 1.79769313486231570815e308; /* largest double */
    double m = 0.0;
    int nan = 0;
    for (int i = 0; i < 4; ++i) {
        double a = q[i] < 0.0 ? -q[i] : q[i];
        if (a != a) nan = 1;
        if (a > m) m = a;
    }
    if (nan || m == 0.0) {
        s[0] = 1.0, s[1] = s[2] = s[3] = 0.0;
    } else if (m > huge) {
        for (int i = 0; i < 4; ++i) s[i] = q[i] > huge ? 1.0 : (q[i] < -huge ? -1.0 : 0.0);
    } else if (m > 1e100 || m < 1e-100) {
        for (int i = 0; i < 4; ++i) s[i] = q[i] / m;
    } else {
        for (int i = 0; i < 4; ++i) s[i] = q[i];
    }
}

void orvoahrs_quaternion_to_euler(const double q[4], double* roll, double* pitch, double* yaw) {
    double s[4];
    euler_scale(q, s);
    double w = s[0], x = s[1], y = s[2], z = s[3];
    /* rotation matrix entries of R = Rz(yaw) Ry(pitch) Rx(roll), times the squared norm */
    double r11 = w * w + x * x - y * y - z * z, r21 = 2.0 * (x * y + w * z);
    double r31 = 2.0 * (x * z - w * y), r32 = 2.0 * (y * z + w * x), r33 = w * w - x * x - y * y + z * z;
    if (roll) *roll = ahrs_atan2(r32, r33);
    if (pitch) *pitch = ahrs_atan2(-r31, sqrt(r32 * r32 + r33 * r33));
    if (yaw) *yaw = ahrs_atan2(r21, r11);
}

void orvoahrs_euler(const OrvoAhrs* ahrs, double* roll, double* pitch, double* yaw) {
    double q[4];
    orvoahrs_quaternion(ahrs, q);
    orvoahrs_quaternion_to_euler(q, roll, pitch, yaw);
}

void orvoahrs_gyro_bias(const OrvoAhrs* ahrs, double bias[3]) {
    /* The bias is held in rad/s and converted back to the unit the caller feeds in. */
    double scale = ahrs->params.gyro_unit == ORVOAHRS_GYRO_DEG_S ? 1.0 / AHRS_DEG : 1.0;
    for (int i = 0; i < 3; ++i) bias[i] = ahrs->bias[i] * scale;
}

double orvoahrs_mag_delay(const OrvoAhrs* ahrs) { return ahrs->mag_lag_s; }

int orvoahrs_status(const OrvoAhrs* ahrs) { return ahrs->status; }
