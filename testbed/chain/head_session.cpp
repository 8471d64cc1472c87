/*
 * Runs a scripted head motion through the tracker up to a requested time. advance_to gets the
 * number of samples due by then from samples_due and feeds the ones not yet run to step_raw in
 * order, so an earlier or equal time runs nothing. truth_at reads the script directly and does not
 * depend on that progress.
 */
#include "head_session.h"

#include <cmath>
#include <utility>

namespace rig {

std::size_t samples_due(double t, double rate_hz, std::size_t count) {
    // Written as a negation so that NaN also gives 0.
    if (!(t >= 0.0)) return 0;
    // The same tolerance the simulator uses for its own sample count.
    const double k = std::floor(t * rate_hz + 1e-9);
    // Sample 0 is due at t = 0, hence the + 1: 0.016 s at 125 Hz gives k = 2 and 3 samples.
    // Comparing as doubles caps a huge t before the cast.
    if (k + 1.0 >= static_cast<double>(count)) return count;
    return static_cast<std::size_t>(k) + 1;
}

MotionScript chain_check_motion() {
    return MotionScript("check", {key_deg(0.0, 0, 0, 0), key_deg(0.8, 0, 0, 0), key_deg(2.0, 50, 20, -15),
                                  key_deg(4.0, 50, 20, -15)});
}

std::optional<MotionScript> chain_motion_by_name(const std::string& name) {
    if (name == "check") return chain_check_motion();
    return motion_by_name(name);
}

std::vector<std::string> chain_motion_names() {
    std::vector<std::string> names = motion_names();
    names.push_back("check");
    return names;
}

HeadSession::HeadSession(MotionScript motion, const SensorConfig& sensors, const CallerConfig& caller,
                         std::uint64_t seed)
    : sim_(std::move(motion), sensors, seed), caller_(caller) {}

std::size_t HeadSession::advance_to(double t) {
    const std::size_t due = samples_due(t, sim_.config().sample_rate_hz, sim_.sample_count());
    std::size_t ran = 0;
    SensorSample s;
    while (run_ < due && sim_.next(s)) {
        tracked_ = step_raw(caller_, s.gyro_raw, s.acc, s.mag);
        last_time_ = s.time;
        ++run_;
        ++ran;
    }
    return ran;
}

Attitude HeadSession::truth_at(double t) const {
    const Attitude a = sim_.motion().attitude(t);
    return {wrap_angle(a.yaw), a.pitch, a.roll};
}

}  // namespace rig
