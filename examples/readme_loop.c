/* The caller's loop: one record per device, one call per sample. Here the
 * readings are made up: a device tilted 20 deg right and 10 deg up rests for
 * 2 s, turns right at 30 deg/s for 3 s, then rests again. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "orvomath.h"

#define DEG (3.14159265358979 / 180.0)

/* World vector w (x north, y east, z down) in the body frame of a device at
 * roll r, pitch p, yaw y: R^T w with R = Rz(y) Ry(p) Rx(r). */
static void to_body(const double w[3], double r, double p, double y, double b[3]) {
    double x1 = cos(y) * w[0] + sin(y) * w[1], y1 = -sin(y) * w[0] + cos(y) * w[1];
    double x2 = cos(p) * x1 - sin(p) * w[2], z2 = sin(p) * x1 + cos(p) * w[2];
    b[0] = x2;
    b[1] = cos(r) * y1 + sin(r) * z2;
    b[2] = -sin(r) * y1 + cos(r) * z2;
}

int main(void) {
    const double gravity[3] = {0.0, 0.0, -1.0};                      /* what the accelerometer senses, g */
    const double field[3] = {0.25, 0.0, 0.43};                       /* magnetic field, inclined 60 deg */
    const double roll = 20 * DEG, pitch = 10 * DEG, rate = 30 * DEG; /* rad, rad/s */
    TrackerState* s = calloc(1, sizeof *s);                          /* all zero: level, nothing learned */
    double yaw = 0.0, turn[3], acc[3], mag[3];
    int i, n, ok;
    if (s == NULL) return 1;

    s->mode_code = ORVO_MODE_1023;
    s->comp_gain = 0.05;
    s->rate_tolerance_deg = 1.0;
    s->mag_inclination_deg = 60.0;
    s->acc_scale_z = 1.0;
    for (i = 0; i < 3; ++i) {
        s->gyro_sensitivity[i] = 2.0;
        s->gyro_offset[i] = 2.0;
    }

    printf(" time  roll pitch    yaw heading  true yaw  (deg)\n");
    for (n = 1; n <= 6 * 125; ++n) { /* 125 samples per second */
        const double yaw_rate = n > 2 * 125 && n <= 5 * 125 ? rate : 0.0;
        const double world_turn[3] = {0.0, 0.0, yaw_rate / 125}; /* rad per sample about down */
        yaw += world_turn[2];
        /* Your readings go here: body rates, gravity and field in the body frame. */
        to_body(world_turn, roll, pitch, yaw, turn);
        to_body(gravity, roll, pitch, yaw, acc);
        to_body(field, roll, pitch, yaw, mag);
        for (i = 0; i < 3; ++i) {
            s->gyro_axis[i].gyro_incr = turn[i];     /* rad per sample, from gyro_offset */
            s->gyro_axis[i].gyro_sign_ref = turn[i]; /* a sign change clears gyro_accum */
            s->gyro_axis[i].gyro_accum[0] += turn[i];
        }
        s->acc_x = acc[0]; /* g */
        s->acc_y = acc[1];
        s->acc_z = acc[2];
        s->acc_raw_z = acc[2]; /* raw units */
        s->mag_x = mag[0];     /* sensor units */
        s->mag_y = mag[1];
        s->mag_z = mag[2];
        /* The first 10 samples without the gyroscope: the library then takes
         * the tilt from gravity and the heading from the field. */
        s->calc_options = ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_HANDLE | (n > 10 ? ORVO_OPT_GYRO : 0);
        All_Calc_Orvo(s);
        if (n % 125 == 0)
            printf("%3d s %5.1f %5.1f %6.1f %7.1f %9.1f\n", n / 125, s->orient_roll / DEG, s->orient_pitch / DEG,
                   s->orient_yaw / DEG, s->euler_heading_abs / DEG, yaw / DEG);
    }
    ok = isfinite(s->orient_yaw) && isfinite(s->loc_acc_z);
    free(s);
    return ok ? 0 : 1;
}
