/*
 * Stores the transposed matrix of a centre attitude and multiplies later attitudes by it, turning
 * the product back into angles.
 */
#include "recentre.h"

#include <algorithm>
#include <cmath>

namespace rig {

Attitude attitude_of_matrix(const Mat3& r) {
    Attitude a;
    // Rounding can push the element slightly beyond 1, where asin would return NaN.
    a.pitch = std::asin(std::clamp(-r.m[2][0], -1.0, 1.0));
    a.roll = std::atan2(r.m[2][1], r.m[2][2]);
    a.yaw = std::atan2(r.m[1][0], r.m[0][0]);
    return a;
}

void Recentre::set_centre(const Orientation& o) {
    centre_t_ = transpose(attitude_matrix({o.yaw, o.pitch, o.roll}));
    has_centre_ = true;
}

Orientation Recentre::apply(const Orientation& o) const {
    if (!has_centre_) return o;
    const Attitude rel = attitude_of_matrix(centre_t_ * attitude_matrix({o.yaw, o.pitch, o.roll}));
    Orientation out = o;
    out.yaw = rel.yaw;
    out.pitch = rel.pitch;
    out.roll = rel.roll;
    return out;
}

}  // namespace rig
