// Export of a simulated run as CSV: the sensor readings a peer filter needs,
// the ground truth, and what Orvomath tracked on the same samples.
#ifndef RIG_SENSOR_EXPORT_H
#define RIG_SENSOR_EXPORT_H

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "attitude_error.h"
#include "motion_script.h"
#include "sim_caller.h"
#include "sensor_simulator.h"

namespace rig {

// Columns, in order:
//   time_s
//   gyro_x/y/z_rad_s      rate the driver derives from the raw converter
//                         readings with its nominal zero level (CallerConfig
//                         gyro_zero_level) and sensitivity: noise, 10-bit steps
//                         and the drifting zero-level bias Orvomath learns
//   gyro_cal_x/y/z_rad_s  the same readings with the converter's true zero
//                         level of that sample and true sensitivity: a
//                         calibrated gyroscope (noise and steps, no bias)
//   acc_x/y/z_g           accelerometer, (0, 0, -1) when level at rest
//   mag_x/y/z_uT          magnetometer
//   true_yaw/pitch/roll_deg   ground truth, yaw wrapped into [-180, 180]
//   true_rate_x/y/z_rad_s     ground-truth mean body rate since the previous sample
//   orvo_yaw/pitch/roll_deg   Orvomath's orientation after this sample
// Body axes x forward, y right, z down; R = Rz(yaw) Ry(pitch) Rx(roll).
extern const char* const kExportHeader;
constexpr int kExportColumns = 22;

// Runs the motion through the sensors and the driver and writes the header
// and one row per sample; returns Orvomath's error statistics.
AttitudeErrorReport export_run(const MotionScript& motion, const SensorConfig& sensors, const CallerConfig& caller,
                               std::uint64_t seed, std::ostream& out);

// The sensor log a logging board would give, in the replay's input format:
//   t,gx,gy,gz,ax,ay,az,mx,my,mz
// time (s), gyroscope (deg/s, SensorSample::gyro_dps), accelerometer (g),
// magnetometer (sensor units), each in the board's own axes (the faults'
// signs, scales, offsets and delay applied). Returns the rows written.
std::size_t export_log(const MotionScript& motion, const SensorConfig& sensors, std::uint64_t seed, std::ostream& out);

// Driver-derived rate in rad/s from one raw step count.
double driver_rate_rad_s(int raw, double zero_level, double sensitivity, double sample_rate_hz);

}  // namespace rig

#endif
