/*
 * Computes ideal body-frame readings from an attitude, and what a faulty board makes of them. The
 * matrix r turns body vectors into world vectors, so its transpose brings world vectors into the
 * body.
 */
#include "sensor_model.h"

#include <cmath>

namespace rig {

Vec3 accelerometer_reading(const Mat3& r, const Vec3& linear_acc_world) {
    const Vec3 gravity{0.0, 0.0, 1.0};
    return transpose(r) * (linear_acc_world - gravity);
}

// With strength 48, inclination 64 and declination 0 this gives about (21.04, 0, 43.14).
Vec3 field_vector(double strength, double inclination_deg, double declination_deg) {
    const double inc = inclination_deg * kDegToRad, dec = declination_deg * kDegToRad;
    return {strength * std::cos(inc) * std::cos(dec), strength * std::cos(inc) * std::sin(dec),
            strength * std::sin(inc)};
}

Vec3 magnetometer_reading(const Mat3& r, const Vec3& field_world) { return transpose(r) * field_world; }

namespace {

// Compares exactly, so even a matrix that is off by rounding counts as a fault.
bool is_identity(const Mat3& a) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.m[i][j] != (i == j ? 1.0 : 0.0)) return false;
    return true;
}

bool is_ones(const Vec3& v) { return v.x == 1.0 && v.y == 1.0 && v.z == 1.0; }
bool is_zero(const Vec3& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

}  // namespace

bool SensorFaults::any() const {
    return !is_ones(gyro_signs) || !is_zero(gyro_bias_dps) || gyro_noise_dps != 0.0 || !is_ones(acc_signs) ||
           !is_ones(acc_scale) || !is_zero(acc_offset_g) || !is_ones(mag_signs) || !is_identity(soft_iron) ||
           !is_zero(hard_iron) || mag_delay_s != 0.0;
}

// The offset comes last and is neither flipped nor scaled: -1 g with sign -1, scale 1.02 and
// offset 0.01 reads 1.03.
Vec3 faulty_acc(const SensorFaults& f, const Vec3& body_g) {
    return scale_axes(f.acc_scale, scale_axes(f.acc_signs, body_g)) + f.acc_offset_g;
}

Vec3 faulty_mag(const SensorFaults& f, const Vec3& body) {
    return f.soft_iron * scale_axes(f.mag_signs, body) + f.hard_iron;
}

Vec3 faulty_gyro(const SensorFaults& f, const Vec3& body_dps) {
    return scale_axes(f.gyro_signs, body_dps) + f.gyro_bias_dps;
}

}  // namespace rig
