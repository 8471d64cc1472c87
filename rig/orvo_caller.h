// A device driver's use of Orvomath: one record per device, the gyroscope
// increments formed from the converter readings with the record's own
// offsets and sensitivities, one All_Calc_Orvo call per sample.
#ifndef RIG_ORVO_CALLER_H
#define RIG_ORVO_CALLER_H

#include <array>
#include <cstdint>

#include "gyro_converter.h"
#include "orvomath.h"
#include "rotation.h"

namespace rig {

struct CallerConfig {
    std::int32_t mode_code = ORVO_MODE_1023;
    std::uint32_t calc_options = ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO | ORVO_OPT_HANDLE;
    double comp_gain = 0.05;
    double rate_tolerance_deg = 0.5;
    double mag_inclination_deg = 64.0;
    double mag_heading_offset = 0.0;
    double mag_z_sign_limit = -1.0;
    std::array<double, 3> gyro_deadband{0.0, 0.0, 0.0};
    // The converter's data sheet values: sensitivity, and the nominal zero
    // level the driver starts from before offset learning adjusts it.
    std::array<double, 3> gyro_sensitivity{5.0, 5.0, 5.0};
    std::array<double, 3> gyro_offset{2.0, 2.0, 2.0};
    // Accelerometer z channel: zero level and raw units per g.
    double acc_offset_z = 512.0;
    double acc_scale_z = 256.0;
    // Start-up alignment: for this many first samples the driver runs the
    // library with gyroscope integration off (calc_options without bit 4),
    // which sets the orientation to the gravity tilt and magnetic heading;
    // the library itself corrects the orientation only while the head moves.
    // Keep it below 12: the stillness counters run on meanwhile, and the
    // dead-band stage must see the count of 12 to capture its band.
    int align_samples = 10;
};

// What the driver reads back after a call. Radians; linear acceleration in g.
struct Orientation {
    double roll = 0.0, pitch = 0.0, yaw = 0.0;
    double heading_abs = 0.0;
    Vec3 loc_acc;
};

// Gyroscope increment in radians per sample (125 samples per second) from
// a reading in offset units:
//     (gyro_offset - reading) * pi / (22.5 * sensitivity)
// It grows with gyro_offset, so lowering the offset at rest, as the library
// does, drives the resting increment toward zero.
double increment_from_reading(double reading_units, double gyro_offset, double sensitivity);

// The reading in offset units that an ideal converter (no steps, no noise)
// with the given zero level gives for a rate in degrees per second.
double reading_for_rate(double rate_dps, double zero_level, double sensitivity);

class OrvoCaller {
public:
    explicit OrvoCaller(const CallerConfig& config);

    // One sample from raw converter steps.
    Orientation step_raw(const RawGyro& raw, const Vec3& acc_g, const Vec3& mag);

    // One sample from rates already in degrees per second (a logged device),
    // through an ideal converter at the nominal zero level, so offset
    // learning still acts on what remains of the gyroscope's bias.
    // period_scale is the sample's length in units of 1/125 s: the
    // increment is the angle turned in that time.
    Orientation step_rates(const Vec3& rate_dps, const Vec3& acc_g, const Vec3& mag, double period_scale = 1.0);

    const TrackerState& state() const { return state_; }
    TrackerState& state() { return state_; }
    const CallerConfig& config() const { return config_; }

    // Gyroscope bias still in the increments, degrees per second:
    // (gyro_offset - nominal zero) / sensitivity * 1000.
    Vec3 bias_correction_dps() const;

private:
    Orientation run(const std::array<double, 3>& reading_units, const Vec3& acc_g, const Vec3& mag,
                    double period_scale);

    CallerConfig config_;
    TrackerState state_;
    long samples_ = 0;
};

}  // namespace rig

#endif
