// Locate_Calc: world-frame linear acceleration, gravity removed, from the
// head-frame accelerometer reading and the primary-frame angles.
#include <cmath>

#include "orvomath.h"

extern "C" TrackerState* ORVO_CALL Locate_Calc(TrackerState* p) {
    TrackerState& s = *p;
    const double sa0 = std::sin(s.orient_roll), ca0 = std::cos(s.orient_roll);
    const double sa1 = std::sin(s.orient_pitch), ca1 = std::cos(s.orient_pitch);
    const double sa2 = std::sin(s.orient_yaw), ca2 = std::cos(s.orient_yaw);
    const double x = s.acc_x, y = s.acc_y;

    switch (s.mode_code) {
        case ORVO_MODE_222:
        case ORVO_MODE_223: {
            // Two-axis form; not guarded near +-90 deg of pitch or roll.
            const double u = (x - sa1) / ca1;
            const double v = (y + sa0 * ca1) / ca0;
            s.loc_acc_x = u * ca2 - v * sa2;
            s.loc_acc_y = u * sa2 + v * ca2;
            break;
        }
        case ORVO_MODE_511:
        case ORVO_MODE_1023: {
            // R = Rz(yaw) Ry(pitch) Rx(roll) applied to the reading, plus 1 g.
            const double z = s.acc_z;
            const double pr = ca0 * y - sa0 * z;
            const double q = ca0 * z + sa0 * y;
            const double sp = q * sa1 + x * ca1;
            const double r = q * ca1 - x * sa1;
            s.loc_acc_x = sp * ca2 - pr * sa2;
            s.loc_acc_y = sp * sa2 + pr * ca2;
            s.loc_acc_z = r + 1.0;
            break;
        }
        default:
            break;
    }
    return p;
}
