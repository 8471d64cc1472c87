/*
 * Accumulates squared errors and largest magnitudes sample by sample, and turns them into RMS and
 * maximum only when a report is asked for.
 */
#include "attitude_error.h"

#include <cmath>

namespace rig {

void AttitudeErrorStats::Sum::add(double e) {
    squares += e * e;
    if (std::fabs(e) > max) max = std::fabs(e);
}

void AttitudeErrorStats::add(const Attitude& truth, const Attitude& tracked) {
    ++n_;
    // Truth 3.1 and tracked -3.1 differ by -6.2, which wraps to about 0.083 rad instead of nearly
    // a full turn.
    yaw_.add(wrap_angle(tracked.yaw - truth.yaw));
    pitch_.add(wrap_angle(tracked.pitch - truth.pitch));
    roll_.add(wrap_angle(tracked.roll - truth.roll));
    total_.add(rotation_angle_between(attitude_matrix(truth), attitude_matrix(tracked)));
}

AttitudeErrorReport AttitudeErrorStats::report() const {
    AttitudeErrorReport r;
    r.samples = n_;
    // Without samples the zero defaults go back, as the division below would be 0 / 0.
    if (n_ == 0) return r;
    const auto axis = [this](const Sum& s) { return AxisError{std::sqrt(s.squares / n_), s.max}; };
    r.yaw = axis(yaw_);
    r.pitch = axis(pitch_);
    r.roll = axis(roll_);
    r.total = axis(total_);
    return r;
}

}  // namespace rig
