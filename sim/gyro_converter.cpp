/*
 * Simulates a drifting, noisy gyroscope converter: each reading advances the clock and random
 * walk, then derives the zero level and the clamped steps.
 */
#include "gyro_converter.h"

#include <cmath>

namespace rig {

GyroConverter::GyroConverter(const GyroConverterConfig& config, std::uint64_t seed)
    : config_(config), noise_(stream_seed(seed, 1)), walk_(stream_seed(seed, 2)), zero_(config.zero_level) {}

RawGyro GyroConverter::read(const Vec3& rate_dps, double t) {
    const double dt = t > last_t_ ? t - last_t_ : 0.0;
    last_t_ = t;
    const double rate[3] = {rate_dps.x, rate_dps.y, rate_dps.z};
    RawGyro raw{};
    for (int i = 0; i < 3; ++i) {
        // Scaling by sqrt(dt) makes the walk's variance grow with elapsed time, whatever the
        // sample rate.
        walk_sum_[i] += config_.zero_walk[i] * std::sqrt(dt) * walk_.normal();
        zero_[i] = config_.zero_level[i] + config_.zero_drift_per_s[i] * t + walk_sum_[i];
        // With zero level 2.0045, sensitivity 5 and 100 deg/s this is 1.5045 units, or 384.78
        // steps, read as 385 without noise.
        const double units = zero_[i] - config_.sensitivity[i] / 1000.0 * rate[i];
        const double steps = units / kOffsetUnitsPerStep + config_.noise_steps * noise_.normal();
        const double rounded = std::floor(steps + 0.5);
        raw[i] = rounded < 0.0 ? 0 : rounded > kConverterMax ? kConverterMax : static_cast<int>(rounded);
    }
    return raw;
}

double steps_to_offset_units(int raw) { return raw * kOffsetUnitsPerStep; }

}  // namespace rig
