// The rig's driver is the caller core's: its names in the rig, and a step
// from the simulated converter's raw steps.
#ifndef RIG_SIM_CALLER_H
#define RIG_SIM_CALLER_H

#include "caller.h"
#include "gyro_converter.h"
#include "gyro_increment.h"
#include "rotation.h"

namespace rig {

using orvocall::Caller;
using orvocall::CallerConfig;
using orvocall::increment_from_reading;
using orvocall::Orientation;
using orvocall::reading_for_rate;

// One sample from raw converter steps.
Orientation step_raw(Caller& caller, const RawGyro& raw, const Vec3& acc_g, const Vec3& mag);

}  // namespace rig

#endif
