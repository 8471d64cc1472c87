// Attitude relative to a centre: the rotation R_centre^T * R, given back as
// primary-frame yaw, pitch and roll (R = Rz(yaw) * Ry(pitch) * Rx(roll)).
#ifndef DIYHEADSET_RECENTRE_H
#define DIYHEADSET_RECENTRE_H

#include "head_tracker.h"

namespace diy {

// Radians in, radians out; pitch in [-pi/2, pi/2], yaw and roll in [-pi, pi].
Attitude RelativeAttitude(const Attitude& centre, const Attitude& attitude);

}  // namespace diy

#endif
