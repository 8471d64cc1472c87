/*
 * Converts the three raw step counts to offset units and passes them to the caller's
 * step_readings.
 */
#include "sim_caller.h"

namespace rig {

Orientation step_raw(Caller& caller, const RawGyro& raw, const Vec3& acc_g, const Vec3& mag) {
    const double units[3] = {steps_to_offset_units(raw[0]), steps_to_offset_units(raw[1]),
                             steps_to_offset_units(raw[2])};
    return caller.step_readings(units, acc_g, mag);
}

}  // namespace rig
