/* A caller of Orvomath: a device turning slowly about its vertical axis for
 * three seconds, then resting. Prints the orientation every half second. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "orvomath.h"

int main(void) {
    static TrackerState s;                               /* zero-filled: a valid starting state */
    const double rate = 20.0 * 3.14159265358979 / 180.0; /* 20 deg/s */
    int n;

    memset(&s, 0, sizeof s);
    s.mode_code = ORVO_MODE_1023;
    s.calc_options = ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO;
    s.comp_gain = 0.05;
    s.rate_tolerance_deg = 1.0;
    s.mag_inclination_deg = 60.0;
    for (n = 0; n < 3; ++n) {
        s.gyro_sensitivity[n] = 2.0;
        s.gyro_offset[n] = 2.0;
    }
    s.acc_scale_z = 1.0;

    printf("%6s %10s %10s %10s\n", "t[s]", "roll[deg]", "pitch[deg]", "yaw[deg]");
    for (n = 0; n < 5 * 125; ++n) {
        const double t = n / 125.0;
        const double yaw = t < 3.0 ? rate * t : rate * 3.0;
        const double field_x = 0.5 * cos(-yaw), field_y = 0.5 * sin(-yaw);
        s.gyro_axis[0].gyro_incr = 0.0;
        s.gyro_axis[1].gyro_incr = 0.0;
        s.gyro_axis[2].gyro_incr = t < 3.0 ? rate / 125.0 : 0.0;
        s.acc_x = 0.0;
        s.acc_y = 0.0;
        s.acc_z = -1.0;
        s.mag_x = field_x;
        s.mag_y = field_y;
        s.mag_z = 0.866;
        All_Calc_Orvo(&s);
        if (n % 62 == 0) {
            printf("%6.2f %10.3f %10.3f %10.3f\n", t, s.orient_roll * 57.29578, s.orient_pitch * 57.29578,
                   s.orient_yaw * 57.29578);
        }
    }
    return 0;
}
