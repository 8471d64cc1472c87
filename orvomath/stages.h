// Stage entry points that let the driver hand one stage's sines and
// cosines to the next instead of computing them again.
#ifndef ORVOMATH_STAGES_H
#define ORVOMATH_STAGES_H

#include <cmath>

#include "orvomath.h"

namespace orvo {

// Sines and cosines of the primary frame's roll, pitch and yaw.
struct PrimaryTrig {
    double sin_roll, cos_roll;
    double sin_pitch, cos_pitch;
    double sin_yaw, cos_yaw;
};

inline PrimaryTrig primary_trig(const TrackerState& s) {
    return {std::sin(s.orient_roll),  std::cos(s.orient_roll), std::sin(s.orient_pitch),
            std::cos(s.orient_pitch), std::sin(s.orient_yaw),  std::cos(s.orient_yaw)};
}

// Euler_Conv. When primary is given, it receives the sines and cosines of
// the primary angles as this call leaves them in the record.
void convert_frames(TrackerState& s, PrimaryTrig* primary);

// Locate_Calc for modes 511 and 1023, with the primary angles' sines and
// cosines given.
void locate_full_rotation(TrackerState& s, const PrimaryTrig& t);

}  // namespace orvo

#endif
