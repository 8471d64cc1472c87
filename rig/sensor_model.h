// What the accelerometer and magnetometer read for a given attitude.
// World axes: x north (along the field's horizontal part), y east, z down;
// gravity pulls along +z.
#ifndef RIG_SENSOR_MODEL_H
#define RIG_SENSOR_MODEL_H

#include "rotation.h"

namespace rig {

// Accelerometer in g: R^T (a - g) with g = (0, 0, 1), so a level head at rest
// reads (0, 0, -1) and R * reading + (0, 0, 1) gives back a.
Vec3 accelerometer_reading(const Mat3& r, const Vec3& linear_acc_world);

// Earth field in world axes: strength along a direction `inclination_deg`
// below the horizontal, `declination_deg` east of x.
Vec3 field_vector(double strength, double inclination_deg, double declination_deg);

// Magnetometer: R^T field.
Vec3 magnetometer_reading(const Mat3& r, const Vec3& field_world);

}  // namespace rig

#endif
