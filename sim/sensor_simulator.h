// A simulated head tracker: a motion script sampled at 125 samples per
// second into raw gyroscope converter readings, accelerometer and
// magnetometer readings, with the ground truth beside them.
#ifndef RIG_SENSOR_SIMULATOR_H
#define RIG_SENSOR_SIMULATOR_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "gyro_converter.h"
#include "motion_script.h"
#include "noise.h"
#include "rotation.h"
#include "sensor_model.h"

namespace rig {

struct SensorConfig {
    GyroConverterConfig gyro;
    double sample_rate_hz = 125.0;
    // Accelerometer white noise, g.
    double acc_noise_g = 0.003;
    // Earth field, sensor units (microtesla).
    double field_strength = 48.0;
    double inclination_deg = 64.0;
    double declination_deg = 0.0;
    // Magnetometer white noise, sensor units.
    double mag_noise = 0.1;
    // A real board's departures; they change acc, mag and gyro_dps only.
    SensorFaults faults;
};

struct SensorSample {
    std::size_t index = 0;
    double time = 0.0;
    RawGyro gyro_raw{};
    Vec3 acc;  // g
    Vec3 mag;  // sensor units
    // A logging board's gyroscope (deg/s): the rate at this instant (centred
    // over one period) with the faults' signs, bias and noise.
    Vec3 gyro_dps;
    // Ground truth.
    Attitude truth;  // yaw wrapped into [-pi, pi]
    Mat3 truth_matrix;
    Vec3 body_rate_dps;                  // mean over the interval since the previous sample
    Vec3 linear_acc_world;               // g
    std::array<double, 3> zero_level{};  // converter zero level, offset units
};

// Most samples of one run (a day at 125 per second is 10.8 million).
constexpr std::size_t kMaxSimulatedSamples = 100000000;

class SensorSimulator {
public:
    // Throws std::length_error for a motion beyond kMaxSimulatedSamples.
    SensorSimulator(MotionScript motion, const SensorConfig& config, std::uint64_t seed);

    // Samples from time 0 to the end of the script, both included.
    std::size_t sample_count() const { return count_; }
    // False after the last sample.
    bool next(SensorSample& out);

    const SensorConfig& config() const { return config_; }
    const MotionScript& motion() const { return motion_; }

private:
    MotionScript motion_;
    SensorConfig config_;
    GyroConverter converter_;
    Random acc_noise_;
    Random mag_noise_;
    Random gyro_noise_;
    Vec3 field_;
    Mat3 previous_;
    std::size_t count_;
    std::size_t index_ = 0;
};

}  // namespace rig

#endif
