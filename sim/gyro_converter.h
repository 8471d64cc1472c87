// The gyroscope's 10-bit converter: reading 0..1023, 4 offset units over
// 1023 steps. A rate of w degrees per second reads
//     zero_level - sensitivity / 1000 * w   (offset units)
// so a positive rotation reads below the zero level, plus white noise, then
// rounded to the nearest step and clamped to the converter's range. The zero
// level drifts linearly and by a random walk.
#ifndef RIG_GYRO_CONVERTER_H
#define RIG_GYRO_CONVERTER_H

#include <array>
#include <cstdint>

#include "noise.h"
#include "rotation.h"

namespace rig {

constexpr int kConverterMax = 1023;
constexpr double kOffsetUnitsPerStep = 4.0 / 1023.0;

using RawGyro = std::array<int, 3>;

struct GyroConverterConfig {
    // Thousandths of an offset unit per degree per second, axes x, y, z.
    std::array<double, 3> sensitivity{5.0, 5.0, 5.0};
    // Zero-rate level at time 0, offset units.
    std::array<double, 3> zero_level{2.0045, 1.9962, 2.0027};
    // Linear drift of the zero level, offset units per second.
    std::array<double, 3> zero_drift_per_s{4e-5, -3e-5, 2e-5};
    // Random walk of the zero level, offset units per square root of a second.
    std::array<double, 3> zero_walk{2e-5, 2e-5, 2e-5};
    // White noise, standard deviation in converter steps.
    double noise_steps = 0.35;
};

class GyroConverter {
public:
    GyroConverter(const GyroConverterConfig& config, std::uint64_t seed);

    // Reading at time t (seconds, rising from call to call) of the body rates
    // in degrees per second.
    RawGyro read(const Vec3& rate_dps, double t);

    // Zero level at the time of the last reading, offset units.
    const std::array<double, 3>& zero_level() const { return zero_; }
    const GyroConverterConfig& config() const { return config_; }

private:
    GyroConverterConfig config_;
    Random noise_;
    Random walk_;
    std::array<double, 3> walk_sum_{};
    std::array<double, 3> zero_;
    double last_t_ = 0.0;
};

// The reading of one step count in offset units.
double steps_to_offset_units(int raw);

}  // namespace rig

#endif
