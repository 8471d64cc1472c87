// Synthetic head-tracker sample streams: a head that turns, tilts, looks up
// past 60 degrees, shakes and rests, as a 125 Hz sensor would report it.
#ifndef ORVO_BENCH_HEAD_MOTION_H
#define ORVO_BENCH_HEAD_MOTION_H

#include <cstdint>
#include <vector>

#include "orvomath.h"

namespace orvo_bench {

// One sample of caller inputs.
struct Sample {
    double gyro_incr[3];      // rad per sample, body x, y, z (quantised, biased)
    double gyro_sign_ref[3];  // signed raw rate per axis
    double acc[3];            // g, (0, 0, -1) when level at rest
    double mag[3];            // sensor units
    double acc_raw_z;         // raw accelerometer z
    double true_euler[3];     // roll, pitch, yaw of the simulated head (rad)
};

// A deterministic stream of n samples cycling through the motion script.
std::vector<Sample> head_motion(int n, uint32_t seed = 1);

// A starting record with a typical configuration for the given mode/options.
void init_record(TrackerState& s, int32_t mode, uint32_t options);

// Writes one sample's inputs into the record, as a caller does before a call.
inline void feed(TrackerState& s, const Sample& in) {
    for (int i = 0; i < 3; ++i) {
        s.gyro_axis[i].gyro_incr = in.gyro_incr[i];
        s.gyro_axis[i].gyro_sign_ref = in.gyro_sign_ref[i];
    }
    s.acc_x = in.acc[0];
    s.acc_y = in.acc[1];
    s.acc_z = in.acc[2];
    s.mag_x = in.mag[0];
    s.mag_y = in.mag[1];
    if (!ORVO_ARCSINE_MODE(s.mode_code)) s.mag_z = in.mag[2];
    s.acc_raw_z = in.acc_raw_z;
}

}  // namespace orvo_bench

#endif
