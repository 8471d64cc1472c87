/* A caller that sees every stage work: a device turning for 1 s on each gyro
 * axis, then resting tilted, turned away from magnetic north, for 2 s. Prints the orientation in both frames, the
 * absolute heading and the linear acceleration. No C runtime beyond printf. */
#include <stdio.h>

#include "orvomath.h"

static TrackerState state; /* all zero: level, nothing learned */

int main(void) {
    TrackerState* s = &state;
    int i, n;
    s->mode_code = ORVO_MODE_1023;
    s->calc_options = ORVO_OPT_ALL;
    s->comp_gain = 0.05;
    s->rate_tolerance_deg = 1.0;
    s->mag_inclination_deg = 60.0;
    s->acc_scale_z = 1.0;
    for (i = 0; i < 3; ++i) {
        s->gyro_sensitivity[i] = 2.0;
        s->gyro_offset[i] = 2.0;
    }
    for (n = 0; n < 5 * 125; ++n) {
        for (i = 0; i < 3; ++i) {
            s->gyro_axis[i].gyro_incr = n / 125 == i ? 0.004 : 0.0; /* rad per sample */
            s->gyro_axis[i].gyro_sign_ref = 1.0;
        }
        s->acc_x = 0.17; /* g */
        s->acc_y = -0.26;
        s->acc_z = -0.95;
        s->acc_raw_z = -0.95;
        s->mag_x = 0.11; /* sensor units */
        s->mag_y = 0.21;
        s->mag_z = 0.43;
        All_Calc_Orvo(s);
    }
    printf("primary   roll %.9f pitch %.9f yaw %.9f\n", s->orient_roll, s->orient_pitch, s->orient_yaw);
    printf("alternate roll %.9f pitch %.9f yaw %.9f\n", s->orient_roll_alt, s->orient_pitch_alt, s->orient_yaw_alt);
    printf("heading %.9f linear acceleration %.9f %.9f %.9f\n", s->euler_heading_abs, s->loc_acc_x, s->loc_acc_y,
           s->loc_acc_z);
    return 0;
}
