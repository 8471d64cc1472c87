// Stage entry points that let the driver hand one stage's sines and
// cosines to the next instead of computing them again.
#ifndef ORVOMATH_STAGES_H
#define ORVOMATH_STAGES_H

#include <cmath>

#include "memo.h"
#include "orvomath.h"

namespace orvo {

// Sines and cosines of the primary frame's roll, pitch and yaw.
struct PrimaryTrig {
    double sin_roll, cos_roll;
    double sin_pitch, cos_pitch;
    double sin_yaw, cos_yaw;
};

// From the primary frame's shared caches.
inline PrimaryTrig primary_trig(const TrackerState& s) {
    FrameTrigMemo& m = this_thread(frame_trig).primary;
    const SinCos r = memo_sin_cos(m.roll, s.orient_roll);
    const SinCos p = memo_sin_cos(m.pitch, s.orient_pitch);
    const SinCos y = memo_sin_cos(m.yaw, s.orient_yaw);
    return {r.sin, r.cos, p.sin, p.cos, y.sin, y.cos};
}

// Euler_Conv. When primary is given, it receives the sines and cosines of
// the primary angles as this call leaves them in the record.
void convert_frames(TrackerState& s, PrimaryTrig* primary);

// Locate_Calc for modes 511 and 1023, with the primary angles' sines and
// cosines given.
void locate_full_rotation(TrackerState& s, const PrimaryTrig& t);

}  // namespace orvo

#endif
