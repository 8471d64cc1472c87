// Locate_Calc: world-frame linear acceleration, gravity removed, from the
// head-frame accelerometer reading and the primary-frame angles.
#include <cmath>

#include "orvomath.h"
#include "stages.h"

namespace orvo {

// R = Rz(yaw) Ry(pitch) Rx(roll) applied to the reading, plus 1 g.
void locate_full_rotation(TrackerState& s, const PrimaryTrig& t) {
    const double x = s.acc_x, y = s.acc_y, z = s.acc_z;
    const double pr = t.cos_roll * y - t.sin_roll * z;
    const double q = t.cos_roll * z + t.sin_roll * y;
    const double sp = q * t.sin_pitch + x * t.cos_pitch;
    const double r = q * t.cos_pitch - x * t.sin_pitch;
    s.loc_acc_x = sp * t.cos_yaw - pr * t.sin_yaw;
    s.loc_acc_y = sp * t.sin_yaw + pr * t.cos_yaw;
    s.loc_acc_z = r + 1.0;
}

}  // namespace orvo

namespace {

// Two-axis form; not guarded near +-90 deg of pitch or roll.
void locate_two_axis(TrackerState& s, const orvo::PrimaryTrig& t) {
    const double u = (s.acc_x - t.sin_pitch) / t.cos_pitch;
    const double v = (s.acc_y + t.sin_roll * t.cos_pitch) / t.cos_roll;
    s.loc_acc_x = u * t.cos_yaw - v * t.sin_yaw;
    s.loc_acc_y = u * t.sin_yaw + v * t.cos_yaw;
}

}  // namespace

extern "C" TrackerState* ORVO_CALL Locate_Calc(TrackerState* p) {
    TrackerState& s = *p;
    if (ORVO_ARCSINE_MODE(s.mode_code)) {
        locate_two_axis(s, orvo::primary_trig(s));
    } else if (ORVO_TWO_FRAME_MODE(s.mode_code)) {
        orvo::locate_full_rotation(s, orvo::primary_trig(s));
    }  // other modes: nothing written
    return p;
}
