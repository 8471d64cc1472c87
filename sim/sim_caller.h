// The simulator's driver is the caller core's (caller_names.h), with a step
// from the simulated converter's raw steps.
#ifndef RIG_SIM_CALLER_H
#define RIG_SIM_CALLER_H

#include "caller_names.h"
#include "gyro_converter.h"

namespace rig {

// One sample from raw converter steps.
Orientation step_raw(Caller& caller, const RawGyro& raw, const Vec3& acc_g, const Vec3& mag);

}  // namespace rig

#endif
