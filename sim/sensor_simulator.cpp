/*
 * Plays a motion script into sensor samples, one per call of next. Each sample takes the attitude
 * at its time, derives the body rate from the previous attitude, fills in truth and readings, and
 * applies the board faults last. The previous attitude, the index, the converter and the noise
 * streams advance with each sample, so a run can only go forward; a rerun needs a new simulator.
 */
#include "sensor_simulator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "sensor_model.h"

namespace rig {

namespace {

// Samples from time 0 to the end of the script, both ends; the count is
// checked before it is converted.
std::size_t sample_count_of(double duration_s, double rate_hz) {
    // The small addend keeps rounding from losing the last sample: a product of 1249.9999999999998
    // still gives 1250.
    const double n = std::floor(duration_s * rate_hz + 1e-9);
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(n >= 0.0 && n < static_cast<double>(kMaxSimulatedSamples)))
        throw std::length_error("motion of " + std::to_string(duration_s) + " s at " + std::to_string(rate_hz) +
                                " samples per second is beyond the simulator's " +
                                std::to_string(kMaxSimulatedSamples) + " samples");
    return static_cast<std::size_t>(n) + 1;
}

// Draws three numbers even when sigma is 0, so the level scales the noise without shifting the
// stream.
Vec3 noise_vector(Random& rng, double sigma) {
    const double x = rng.normal(), y = rng.normal(), z = rng.normal();
    return {sigma * x, sigma * y, sigma * z};
}

}  // namespace

// motion_ is declared first and so initialized first; previous_ and count_ read it, since the
// parameter has been moved from.
SensorSimulator::SensorSimulator(MotionScript motion, const SensorConfig& config, std::uint64_t seed)
    : motion_(std::move(motion)),
      config_(config),
      converter_(config.gyro, seed),
      acc_noise_(stream_seed(seed, 3)),
      mag_noise_(stream_seed(seed, 4)),
      gyro_noise_(stream_seed(seed, 5)),
      field_(field_vector(config.field_strength, config.inclination_deg, config.declination_deg)),
      previous_(attitude_matrix(motion_.attitude(0.0))),
      count_(sample_count_of(motion_.duration(), config.sample_rate_hz)) {}

bool SensorSimulator::next(SensorSample& out) {
    if (index_ >= count_) return false;
    const double period = 1.0 / config_.sample_rate_hz;
    const double t = static_cast<double>(index_) * period;
    const Attitude att = motion_.attitude(t);
    const Mat3 r = attitude_matrix(att);

    // The body rotation since the previous sample, as a mean rate.
    const Vec3 turn = rotation_vector(transpose(previous_) * r);
    // A turn of 0.01 rad in 1/125 s gives about 71.6 deg/s.
    const Vec3 rate = index_ == 0 ? Vec3{} : (kRadToDeg / period) * turn;
    previous_ = r;

    out.index = index_;
    out.time = t;
    out.truth = {wrap_angle(att.yaw), att.pitch, att.roll};
    out.truth_matrix = r;
    out.body_rate_dps = rate;
    out.linear_acc_world = motion_.linear_acceleration(t);
    // Must come before zero_level(), because read moves the drifting level on to time t.
    out.gyro_raw = converter_.read(rate, t);
    out.zero_level = converter_.zero_level();
    out.acc = accelerometer_reading(r, out.linear_acc_world) + noise_vector(acc_noise_, config_.acc_noise_g);
    const SensorFaults& f = config_.faults;
    // Clamped at 0, so until the delay has passed the magnetometer sees the starting attitude.
    const Mat3 r_mag = f.mag_delay_s > 0.0 ? attitude_matrix(motion_.attitude(std::max(0.0, t - f.mag_delay_s))) : r;
    out.mag = magnetometer_reading(r_mag, field_) + noise_vector(mag_noise_, config_.mag_noise);
    const Mat3 before = attitude_matrix(motion_.attitude(std::max(0.0, t - 0.5 * period)));
    const Mat3 after = attitude_matrix(motion_.attitude(t + 0.5 * period));
    out.gyro_dps = (kRadToDeg / period) * rotation_vector(transpose(before) * after);
    // The white noise of acc and mag is already in, so signs, scales and soft iron act on it too.
    if (f.any()) {
        out.acc = faulty_acc(f, out.acc);
        out.mag = faulty_mag(f, out.mag);
        out.gyro_dps = faulty_gyro(f, out.gyro_dps);
        if (f.gyro_noise_dps > 0.0) out.gyro_dps = out.gyro_dps + noise_vector(gyro_noise_, f.gyro_noise_dps);
    }
    ++index_;
    return true;
}

}  // namespace rig
