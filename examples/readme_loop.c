/* The caller's loop: one record per device, one call per sample. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "orvomath.h"

int main(void) {
    TrackerState* s = calloc(1, sizeof *s); /* all zero: level, nothing learned */
    int i, n, ok;
    if (s == NULL) return 1;

    s->mode_code = ORVO_MODE_1023;
    s->calc_options = ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO | ORVO_OPT_HANDLE;
    s->comp_gain = 0.05;
    s->rate_tolerance_deg = 1.0;
    s->mag_inclination_deg = 60.0;
    s->acc_scale_z = 1.0;
    for (i = 0; i < 3; ++i) {
        s->gyro_sensitivity[i] = 2.0;
        s->gyro_offset[i] = 2.0;
    }

    for (n = 0; n < 2 * 125; ++n) { /* 125 samples per second */
        /* Your readings go here; these are a device resting level. */
        for (i = 0; i < 3; ++i) {
            s->gyro_axis[i].gyro_incr = 0.0;     /* rad per sample, from gyro_offset */
            s->gyro_axis[i].gyro_sign_ref = 1.0; /* a sign change clears gyro_accum */
        }
        s->acc_x = 0.0; /* g */
        s->acc_y = 0.0;
        s->acc_z = -1.0;
        s->acc_raw_z = -1.0; /* raw units */
        s->mag_x = 0.25;     /* sensor units */
        s->mag_y = 0.0;
        s->mag_z = 0.43;
        All_Calc_Orvo(s);
    }

    printf("roll %.4f pitch %.4f yaw %.4f heading %.4f rad\n", s->orient_roll, s->orient_pitch, s->orient_yaw,
           s->euler_heading_abs);
    printf("linear acceleration %.4f %.4f %.4f g\n", s->loc_acc_x, s->loc_acc_y, s->loc_acc_z);
    ok = isfinite(s->orient_yaw) && isfinite(s->loc_acc_z);
    free(s);
    return ok ? 0 : 1;
}
