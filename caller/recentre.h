// Re-centring: orientations relative to a centre attitude, the rotation
// R_rel = R_centre^T * R (primary frame, R = Rz(yaw) Ry(pitch) Rx(roll)),
// so a head turned from a tilted centre reads the turn it made, not a
// difference of Euler angles.
#ifndef ORVO_CALLER_RECENTRE_H
#define ORVO_CALLER_RECENTRE_H

#include "caller_types.h"
#include "euler_matrix.h"

namespace orvocall {

// The identity unless given.
struct Matrix3 : orvo_euler::Mat3 {
    Matrix3() : orvo_euler::Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}} {}
    Matrix3(const orvo_euler::Mat3& r) : orvo_euler::Mat3(r) {}  // NOLINT: implicit on purpose
};

// Rz(yaw) Ry(pitch) Rx(roll).
Matrix3 rotation_matrix(const Attitude& a);
// Yaw, pitch, roll of a rotation matrix: pitch in [-pi/2, pi/2] by atan2,
// accurate up to +-90 degrees; yaw and roll in [-pi, pi].
Attitude attitude_of(const Matrix3& r);
// The attitude relative to the centre, radians.
Attitude relative_attitude(const Attitude& centre, const Attitude& attitude);

class Recentre {
public:
    void set_centre(const Attitude& centre);
    void set_centre(const Orientation& o) { set_centre(Attitude{o.yaw, o.pitch, o.roll}); }
    void clear() { has_centre_ = false; }
    bool has_centre() const { return has_centre_; }
    // Without a centre, unchanged.
    Attitude apply(const Attitude& a) const;
    // Roll, pitch and yaw relative to the centre; everything else as it was.
    Orientation apply(const Orientation& o) const;

private:
    bool has_centre_ = false;
    Attitude centre_;
};

}  // namespace orvocall

#endif
