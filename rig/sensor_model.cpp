/*
 * Turns world vectors into body-axis sensor readings with the attitude matrix's transpose, which
 * for a rotation is its inverse.
 */
#include "sensor_model.h"

#include <cmath>

namespace rig {

Vec3 accelerometer_reading(const Mat3& r, const Vec3& linear_acc_world) {
    const Vec3 gravity{0.0, 0.0, 1.0};
    return transpose(r) * (linear_acc_world - gravity);
}

// Strength 50 at inclination 60 and declination 0 gives about (25, 0, 43.3): a positive
// inclination points down.
Vec3 field_vector(double strength, double inclination_deg, double declination_deg) {
    const double inc = inclination_deg * kDegToRad, dec = declination_deg * kDegToRad;
    return {strength * std::cos(inc) * std::cos(dec), strength * std::cos(inc) * std::sin(dec),
            strength * std::sin(inc)};
}

Vec3 magnetometer_reading(const Mat3& r, const Vec3& field_world) { return transpose(r) * field_world; }

}  // namespace rig
