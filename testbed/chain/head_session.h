// A simulated head on a clock: the sensor simulator and the driver advanced
// to a given time at the sensors' sample rate, as a headset would have
// sampled them by then.
#ifndef RIG_CHAIN_HEAD_SESSION_H
#define RIG_CHAIN_HEAD_SESSION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "motion_script.h"
#include "sim_caller.h"
#include "sensor_simulator.h"

namespace rig {

// Samples taken by time t (seconds from the first sample at 0): every
// sample k with k / rate <= t, at most count. None before time 0.
std::size_t samples_due(double t, double rate_hz, std::size_t count);

// The rig's named motions and the chain's own short check motion.
std::optional<MotionScript> chain_motion_by_name(const std::string& name);
// Their names: the rig's, then "check".
std::vector<std::string> chain_motion_names();

// About 4 s: still, one move to yaw 50, pitch 20, roll -15 degrees, held.
MotionScript chain_check_motion();

class HeadSession {
public:
    HeadSession(MotionScript motion, const SensorConfig& sensors, const CallerConfig& caller, std::uint64_t seed);

    // Runs every sample due by time t that has not run yet; returns how many
    // ran. A time earlier than the last one runs nothing.
    std::size_t advance_to(double t);

    // The driver's orientation after the last sample (zero before any).
    const Orientation& tracked() const { return tracked_; }
    // The head's true attitude at time t, yaw wrapped into [-pi, pi].
    Attitude truth_at(double t) const;

    std::size_t samples_run() const { return run_; }
    std::size_t sample_count() const { return sim_.sample_count(); }
    // Time of the last sample run, seconds (0 before any).
    double last_sample_time() const { return last_time_; }
    const MotionScript& motion() const { return sim_.motion(); }
    const Caller& caller() const { return caller_; }

private:
    SensorSimulator sim_;
    Caller caller_;
    Orientation tracked_;
    std::size_t run_ = 0;
    double last_time_ = 0.0;
};

}  // namespace rig

#endif
