/*
 * Goes through rotation matrices to express an attitude relative to a stored centre: with both
 * level, a centre yaw of 30 degrees and an attitude yaw of 50 give 20.
 */
#include "recentre.h"

namespace orvocall {

Matrix3 rotation_matrix(const Attitude& a) { return orvo_euler::primary_rotation(a.roll, a.pitch, a.yaw); }

Attitude attitude_of(const Matrix3& r) {
    const orvo_euler::Angles a = orvo_euler::primary_angles(r);
    // Attitude is filled yaw first, while primary_rotation takes roll first; mixing the orders
    // would still compile.
    return {a.yaw, a.pitch, a.roll};
}

Attitude relative_attitude(const Attitude& centre, const Attitude& attitude) {
    return attitude_of(orvo_euler::relative_rotation(rotation_matrix(centre), rotation_matrix(attitude)));
}

void Recentre::set_centre(const Attitude& centre) {
    centre_ = centre;
    has_centre_ = true;
}

Attitude Recentre::apply(const Attitude& a) const { return has_centre_ ? relative_attitude(centre_, a) : a; }

Orientation Recentre::apply(const Orientation& o) const {
    if (!has_centre_) return o;
    const Attitude rel = relative_attitude(centre_, {o.yaw, o.pitch, o.roll});
    // Copied first so that heading_abs and loc_acc pass through without re-centring.
    Orientation out = o;
    out.yaw = rel.yaw;
    out.pitch = rel.pitch;
    out.roll = rel.roll;
    return out;
}

}  // namespace orvocall
