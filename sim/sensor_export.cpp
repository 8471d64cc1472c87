/*
 * Writes a simulated run as CSV text to a stream the caller owns. export_log drives a
 * SensorSimulator directly and writes only sensor readings, while export_run goes through
 * run_simulation, so its rows also carry the truth and the tracked orientation. Both write their
 * numbers through put, whose last flag ends the row instead of adding a comma.
 */
#include "sensor_export.h"

#include <cstdio>

#include "simulation_run.h"

namespace rig {

// These 22 names must stay in step with kExportColumns and with the order of the put calls in
// export_run.
const char* const kExportHeader =
    "time_s,gyro_x_rad_s,gyro_y_rad_s,gyro_z_rad_s,gyro_cal_x_rad_s,gyro_cal_y_rad_s,gyro_cal_z_rad_s,"
    "acc_x_g,acc_y_g,acc_z_g,mag_x_uT,mag_y_uT,mag_z_uT,true_yaw_deg,true_pitch_deg,true_roll_deg,"
    "true_rate_x_rad_s,true_rate_y_rad_s,true_rate_z_rad_s,orvo_yaw_deg,orvo_pitch_deg,orvo_roll_deg";

namespace {

// Round-trip precision, so a reader sees the doubles the run used.
void put(std::ostream& out, double v, bool last = false) {
    // The longest %.17g result, such as -1.7976931348623157e+308, has 24 characters, so 40 leave
    // room for the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out << buf << (last ? '\n' : ',');
}

}  // namespace

std::size_t export_log(const MotionScript& motion, const SensorConfig& sensors, std::uint64_t seed, std::ostream& out) {
    out << "t,gx,gy,gz,ax,ay,az,mx,my,mz\n";
    SensorSimulator sim(motion, sensors, seed);
    SensorSample s;
    std::size_t rows = 0;
    while (sim.next(s)) {
        put(out, s.time);
        for (const Vec3* v : {&s.gyro_dps, &s.acc}) {
            put(out, v->x);
            put(out, v->y);
            put(out, v->z);
        }
        // Written out singly because only the last value of the row may carry the end flag.
        put(out, s.mag.x);
        put(out, s.mag.y);
        put(out, s.mag.z, true);
        ++rows;
    }
    return rows;
}

// The increment is the turn during one sample, so the sample rate makes it a rate: 0.001 rad per
// sample at 125 Hz is 0.125 rad/s.
double driver_rate_rad_s(int raw, double zero_level, double sensitivity, double sample_rate_hz) {
    return increment_from_reading(steps_to_offset_units(raw), zero_level, sensitivity) * sample_rate_hz;
}

AttitudeErrorReport export_run(const MotionScript& motion, const SensorConfig& sensors, const CallerConfig& caller,
                               std::uint64_t seed, std::ostream& out) {
    out << kExportHeader << '\n';
    const double hz = sensors.sample_rate_hz;
    return run_simulation(motion, sensors, caller, seed, [&](const RunStep& step) {
        const SensorSample& s = step.sample;
        put(out, s.time);
        // Both loops convert the same raw steps. The zero level here is fixed for the run, while
        // s.zero_level below is refilled at every sample.
        for (int i = 0; i < 3; ++i)
            put(out, driver_rate_rad_s(s.gyro_raw[i], caller.gyro_zero_level[i], caller.gyro_sensitivity[i], hz));
        for (int i = 0; i < 3; ++i)
            put(out, driver_rate_rad_s(s.gyro_raw[i], s.zero_level[i], sensors.gyro.sensitivity[i], hz));
        put(out, s.acc.x);
        put(out, s.acc.y);
        put(out, s.acc.z);
        put(out, s.mag.x);
        put(out, s.mag.y);
        put(out, s.mag.z);
        put(out, s.truth.yaw * kRadToDeg);
        put(out, s.truth.pitch * kRadToDeg);
        put(out, s.truth.roll * kRadToDeg);
        // The conversion runs the other way here: the simulator keeps body rates in deg/s but
        // attitudes in radians.
        put(out, s.body_rate_dps.x * kDegToRad);
        put(out, s.body_rate_dps.y * kDegToRad);
        put(out, s.body_rate_dps.z * kDegToRad);
        put(out, step.tracked.yaw * kRadToDeg);
        put(out, step.tracked.pitch * kRadToDeg);
        put(out, step.tracked.roll * kRadToDeg, true);
    });
}

}  // namespace rig
