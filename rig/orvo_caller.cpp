/*
 * Feeds one Orvomath record sample by sample and reads the orientation back after each call. Raw
 * steps and logged rates are both turned into readings in offset units, then share run(), which
 * forms the increments and calls the library. The record lives across calls, so samples must
 * arrive in time order. The configuration keeps the nominal gyroscope offsets while the record's
 * own may move.
 */
#include "orvo_caller.h"

#include <cstring>

namespace rig {

// Undoes reading_for_rate() for one sample: at offset 2 and sensitivity 5, 100 deg/s reads 1.5,
// and 0.5 * pi / 112.5 = 0.01396 rad is 0.8 degrees, which is 100 / 125.
double increment_from_reading(double reading_units, double gyro_offset, double sensitivity) {
    return (gyro_offset - reading_units) * kPi / (22.5 * sensitivity);
}

double reading_for_rate(double rate_dps, double zero_level, double sensitivity) {
    return zero_level - sensitivity / 1000.0 * rate_dps;
}

OrvoCaller::OrvoCaller(const CallerConfig& config) : config_(config) {
    std::memset(&state_, 0, sizeof state_);
    state_.mode_code = config.mode_code;
    state_.calc_options = config.calc_options;
    state_.comp_gain = config.comp_gain;
    state_.rate_tolerance_deg = config.rate_tolerance_deg;
    state_.mag_inclination_deg = config.mag_inclination_deg;
    state_.mag_heading_offset = config.mag_heading_offset;
    state_.mag_z_sign_limit = config.mag_z_sign_limit;
    state_.acc_offset_z = config.acc_offset_z;
    state_.acc_scale_z = config.acc_scale_z;
    for (int i = 0; i < 3; ++i) {
        state_.gyro_deadband[i] = config.gyro_deadband[i];
        state_.gyro_sensitivity[i] = config.gyro_sensitivity[i];
        state_.gyro_offset[i] = config.gyro_offset[i];
    }
}

Orientation OrvoCaller::step_raw(const RawGyro& raw, const Vec3& acc_g, const Vec3& mag) {
    return run({steps_to_offset_units(raw[0]), steps_to_offset_units(raw[1]), steps_to_offset_units(raw[2])}, acc_g,
               mag, 1.0);
}

Orientation OrvoCaller::step_rates(const Vec3& rate_dps, const Vec3& acc_g, const Vec3& mag, double period_scale) {
    const double rate[3] = {rate_dps.x, rate_dps.y, rate_dps.z};
    std::array<double, 3> units{};
    // Uses the configured zero level, not the record's. With the learned offset here, it would
    // cancel out in run() and learning would have no effect on the increments.
    for (int i = 0; i < 3; ++i)
        units[i] = reading_for_rate(rate[i], config_.gyro_offset[i], config_.gyro_sensitivity[i]);
    return run(units, acc_g, mag, period_scale);
}

Orientation OrvoCaller::run(const std::array<double, 3>& reading_units, const Vec3& acc_g, const Vec3& mag,
                            double period_scale) {
    for (int i = 0; i < 3; ++i) {
        GyroAxisBlock& axis = state_.gyro_axis[i];
        // The record's current offset is read anew for each sample, so what the library learned in
        // one call acts on the next.
        const double incr =
            increment_from_reading(reading_units[i], state_.gyro_offset[i], state_.gyro_sensitivity[i]) * period_scale;
        axis.gyro_incr = incr;
        // The sign reference is the increment itself; the first accumulator
        // sums the angle turned since the library last cleared it (a change
        // of turning direction or a rest).
        axis.gyro_sign_ref = incr;
        axis.gyro_accum[0] += incr;
    }
    state_.acc_x = acc_g.x;
    state_.acc_y = acc_g.y;
    state_.acc_z = acc_g.z;
    state_.acc_raw_z = config_.acc_offset_z + acc_g.z * config_.acc_scale_z;
    state_.mag_x = mag.x;
    state_.mag_y = mag.y;
    if (state_.mode_code != ORVO_MODE_222 && state_.mode_code != ORVO_MODE_223) state_.mag_z = mag.z;

    const bool aligning = samples_ < config_.align_samples;
    // Set from the configuration before each call, so a change to calc_options made through
    // state() does not last. With align_samples at 10, samples 0 to 9 run without the gyroscope
    // bit.
    state_.calc_options = aligning ? config_.calc_options & ~ORVO_OPT_GYRO : config_.calc_options;
    All_Calc_Orvo(&state_);
    ++samples_;

    Orientation o;
    o.roll = state_.orient_roll;
    o.pitch = state_.orient_pitch;
    o.yaw = state_.orient_yaw;
    o.heading_abs = state_.euler_heading_abs;
    o.loc_acc = {state_.loc_acc_x, state_.loc_acc_y, state_.loc_acc_z};
    return o;
}

Vec3 OrvoCaller::bias_correction_dps() const {
    double v[3];
    // An offset moved from 2.0 to 1.99 at sensitivity 5 gives -0.01 / 5 * 1000 = -2 deg/s.
    for (int i = 0; i < 3; ++i)
        v[i] = (state_.gyro_offset[i] - config_.gyro_offset[i]) / config_.gyro_sensitivity[i] * 1000.0;
    return {v[0], v[1], v[2]};
}

}  // namespace rig
