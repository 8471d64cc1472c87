// The shipped recording (data/sensor_data.csv: time, gyroscope in deg/s,
// accelerometer in g, magnetometer in uT, 100 Hz, z up) as caller inputs.
#ifndef ORVO_BENCH_RECORDING_H
#define ORVO_BENCH_RECORDING_H

#include <string>
#include <vector>

#include "head_motion.h"

namespace orvo_bench {

// One sample per row, axes turned by the signs 1, -1, -1 (as orvo_replay
// --signs 1,-1,-1 does), increments of the row's rate over 10 ms. Throws
// std::runtime_error when the file cannot be read or a row is malformed.
std::vector<Sample> recording_samples(const std::string& csv_path);

}  // namespace orvo_bench

#endif
