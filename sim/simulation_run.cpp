/*
 * Feeds simulated samples to the driver one at a time and collects the attitude error against the
 * truth.
 */
#include "simulation_run.h"

namespace rig {

AttitudeErrorReport run_simulation(const MotionScript& motion, const SensorConfig& sensors,
                                   const CallerConfig& caller_config, std::uint64_t seed,
                                   const std::function<void(const RunStep&)>& on_step) {
    SensorSimulator sim(motion, sensors, seed);
    Caller caller(caller_config);
    AttitudeErrorStats stats;
    SensorSample s;
    while (sim.next(s)) {
        const Orientation o = step_raw(caller, s.gyro_raw, s.acc, s.mag);
        stats.add(s.truth, {o.yaw, o.pitch, o.roll});
        // RunStep holds references, and s is refilled for the next sample, so on_step must copy
        // what it keeps.
        if (on_step) on_step(RunStep{s, o, caller});
    }
    return stats.report();
}

}  // namespace rig
