#include "spike_guard.h"

namespace orvocall {

namespace {

using orvo_euler::Mat3;

// Left for rounding, radians.
constexpr double kSlack = 0.25 * kPi / 180.0;
// Left while the stillness band can move an angle: it drags the angle with
// the measurement, by what that changes in a sample. Faster than this it
// follows a disturbance (a magnet, a knock) the gyroscope did not turn with.
constexpr double kBandSlack = 0.5 * kPi / 180.0;

// Whether the stillness band acts on an axis of the leading frame.
bool band_acts(const TrackerState& s) {
    if ((s.calc_options & (ORVO_OPT_HANDLE | ORVO_OPT_GYRO)) != (ORVO_OPT_HANDLE | ORVO_OPT_GYRO)) return false;
    const int first = s.euler_alt_frame != 0 ? 3 : 0;
    for (int i = first; i < first + 3; ++i)
        if (s.gyro_still_count[i] > 12) return true;
    return false;
}

double wrapped(double a) {
    if (a > kPi) return a - 2.0 * kPi;
    if (a < -kPi) return a + 2.0 * kPi;
    return a;
}

// Both of the record's frames and the outputs set to the attitude r.
void write_attitude(TrackerState& s, Orientation& o, const Mat3& r) {
    const orvo_euler::Angles p = orvo_euler::primary_angles(r);
    s.orient_roll = p.roll;
    s.orient_pitch = p.pitch;
    s.orient_yaw = p.yaw;
    // Alternate frame, R = Rz(yaw) Rx(pitch) Ry(roll).
    s.orient_pitch_alt = std::atan2(r.m[2][1], std::sqrt(r.m[2][0] * r.m[2][0] + r.m[2][2] * r.m[2][2]));
    s.orient_roll_alt = std::atan2(-r.m[2][0], r.m[2][2]);
    s.orient_yaw_alt = std::atan2(-r.m[0][1], r.m[1][1]);
    s.euler_heading_abs = wrapped(p.yaw + s.mag_heading_offset);
    o.roll = p.roll;
    o.pitch = p.pitch;
    o.yaw = p.yaw;
    o.heading_abs = s.euler_heading_abs;
}

}  // namespace

bool SpikeGuard::apply(TrackerState& s, Orientation& o, bool check) {
    const Mat3 now = orvo_euler::primary_rotation(o.roll, o.pitch, o.yaw);
    if (!check || !have_last_) {
        last_ = now;
        have_last_ = true;
        return false;
    }
    const Vec3 turn{s.gyro_axis[0].gyro_incr, s.gyro_axis[1].gyro_incr, s.gyro_axis[2].gyro_incr};
    const Mat3 carried = orvo_euler::product(last_, orvo_euler::rotation_from_vector(turn.x, turn.y, turn.z));
    // The library's pulls: heading and pitch by at most half their increment,
    // roll by e * w * gain * 1.5 / pi for a roll error e, so by at most
    // 1.5 * w * gain where it takes the shorter way (|e| <= pi); pulled the
    // long way round, e is near a whole turn and the pull twice that.
    const double limit = (band_acts(s) ? kBandSlack : kSlack) + 2.0 * norm(turn) + 1.5 * s.comp_gain * s.gyro_rate_norm;
    const double off = orvo_euler::rotation_angle(orvo_euler::relative_rotation(carried, now));
    // A sample the library did not run (an input no number) is left alone.
    if (!(off > limit)) {
        last_ = now;
        return false;
    }
    write_attitude(s, o, carried);
    last_ = carried;
    ++spikes_;
    return true;
}

}  // namespace orvocall
