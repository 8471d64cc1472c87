// One simulated run: sensors -> driver -> Orvomath, sample by sample.
#ifndef RIG_SIMULATION_RUN_H
#define RIG_SIMULATION_RUN_H

#include <cstdint>
#include <functional>

#include "attitude_error.h"
#include "motion_script.h"
#include "sim_caller.h"
#include "sensor_simulator.h"

namespace rig {

struct RunStep {
    const SensorSample& sample;
    const Orientation& tracked;
    const Caller& caller;
};

// Runs the whole script; calls on_step (if set) after every sample and
// returns the error statistics over all samples.
AttitudeErrorReport run_simulation(const MotionScript& motion, const SensorConfig& sensors, const CallerConfig& caller,
                                   std::uint64_t seed, const std::function<void(const RunStep&)>& on_step = {});

}  // namespace rig

#endif
