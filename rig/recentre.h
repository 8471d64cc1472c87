// Re-centring: after set_centre, orientations are given relative to the
// centre attitude, R_rel = R_centre^T * R (primary frame, R = Rz(yaw)
// Ry(pitch) Rx(roll)), so a head turned from a tilted centre reads the turn
// it made, not a difference of Euler angles.
#ifndef RIG_RECENTRE_H
#define RIG_RECENTRE_H

#include "orvo_caller.h"
#include "rotation.h"

namespace rig {

// Yaw, pitch, roll (radians, pitch within [-pi/2, pi/2]) of a rotation matrix.
Attitude attitude_of_matrix(const Mat3& r);

class Recentre {
public:
    void set_centre(const Orientation& o);
    bool has_centre() const { return has_centre_; }
    // Roll, pitch and yaw relative to the centre; everything else as it was.
    // Without a centre, o unchanged.
    Orientation apply(const Orientation& o) const;

private:
    bool has_centre_ = false;
    Mat3 centre_t_;  // transpose of the centre's matrix
};

}  // namespace rig

#endif
