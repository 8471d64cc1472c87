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

// How a real sensor board departs from the ideal body-frame readings. Each
// sensor reads in its own axes: body axes times its signs. The defaults
// leave every reading as it is.
struct SensorFaults {
    // Gyroscope: signs, then a constant zero-rate bias (deg/s) and white
    // noise (deg/s, standard deviation per sample).
    Vec3 gyro_signs{1, 1, 1};
    Vec3 gyro_bias_dps;
    double gyro_noise_dps = 0.0;
    // Accelerometer: signs, then a scale per axis and an offset (g).
    Vec3 acc_signs{1, 1, 1};
    Vec3 acc_scale{1, 1, 1};
    Vec3 acc_offset_g;
    // Magnetometer: signs, then soft iron (a matrix) and hard iron (an
    // offset, sensor units): soft_iron * (signs * body) + hard_iron.
    Vec3 mag_signs{1, 1, 1};
    Mat3 soft_iron;
    Vec3 hard_iron;
    // The magnetometer reads the field of this long ago (s, 0 or more).
    double mag_delay_s = 0.0;

    // False for the defaults: then readings pass untouched.
    bool any() const;
};

// A body-frame reading as the faulty sensor gives it (noise aside).
Vec3 faulty_acc(const SensorFaults& f, const Vec3& body_g);
Vec3 faulty_mag(const SensorFaults& f, const Vec3& body);
Vec3 faulty_gyro(const SensorFaults& f, const Vec3& body_dps);

}  // namespace rig

#endif
