/*
 * Runs the library on one record that lasts as long as the estimator, while a process-wide flag,
 * held from constructor to destructor, keeps a second estimator out. Each step turns the sample
 * into gyroscope increments, fills the record's inputs, calls All_Calc_Orvo once and copies the
 * resulting angles out. The spike guard, when configured, comes last because it can rewrite both
 * the record and the copied result.
 */
#include "orvo_estimator.h"

#include <atomic>
#include <cstring>

#include "gyro_increment.h"

namespace orvocall {

namespace {

// Whether an Orvomath estimator lives in this process.
std::atomic<bool> estimator_live{false};

// Both window counters back to their load value, 28: a still record with
// no rotation grows them by one per call up to 28 from wherever they are.
void restart_window_counters() {
    TrackerState scratch;
    std::memset(&scratch, 0, sizeof scratch);
    scratch.mode_code = ORVO_MODE_222;
    // 28 calls are enough even from zero, and the scratch record keeps them from touching a real
    // estimator's state.
    for (int i = 0; i < 28; ++i) {
        Acc_Calc(&scratch);
        Mag_Calc(&scratch);
    }
}

}  // namespace

EstimatorInUse::EstimatorInUse()
    : std::runtime_error(
          "another caller with the orvomath filter is live in this process: the library keeps its averaging "
          "windows per process, not per device, so two such callers would change each other's results; run one "
          "process per device, or use filter = orvoahrs") {}

OrvoEstimator::OrvoEstimator(const CallerConfig& config) : config_(config) {
    bool expected = false;
    // Test and set are one atomic step, so of two threads only one wins. The loser throws before
    // construction ends, so its destructor never runs and the winner's flag stays set.
    if (!estimator_live.compare_exchange_strong(expected, true)) throw EstimatorInUse();
    restart_window_counters();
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
        state_.gyro_offset[i] = config.gyro_zero_level[i];
    }
}

OrvoEstimator::~OrvoEstimator() { estimator_live.store(false); }

Orientation OrvoEstimator::step(const ImuSample& s) {
    const double rate[3] = {s.gyro_dps.x, s.gyro_dps.y, s.gyro_dps.z};
    for (int i = 0; i < 3; ++i) {
        GyroAxisBlock& axis = state_.gyro_axis[i];
        // A sample with rates only is turned into a reading around kConverterMiddle, so the
        // record's offset applies to it just as to a raw reading.
        const double reading = s.has_readings
                                   ? s.gyro_readings[i]
                                   : reading_for_rate(rate[i], kConverterMiddle, config_.gyro_sensitivity[i]);
        const double incr =
            increment_from_reading(reading, state_.gyro_offset[i], state_.gyro_sensitivity[i]) * s.period_scale;
        axis.gyro_incr = incr;
        // The sign reference is the increment itself; the first accumulator
        // sums the angle turned since the library last cleared it (a change
        // of turning direction or a rest).
        axis.gyro_sign_ref = incr;
        axis.gyro_accum[0] += incr;
    }
    state_.acc_x = s.acc_g.x;
    state_.acc_y = s.acc_g.y;
    state_.acc_z = s.acc_g.z;
    state_.acc_raw_z = config_.acc_offset_z + s.acc_g.z * config_.acc_scale_z;
    state_.mag_x = s.mag.x;
    state_.mag_y = s.mag.y;
    // In these two modes the sample's z is dropped and the record keeps its own value.
    if (state_.mode_code != ORVO_MODE_222 && state_.mode_code != ORVO_MODE_223) state_.mag_z = s.mag.z;

    const bool aligning = samples_ < config_.align_samples;
    // Rebuilt from config_ on each call, so an option changed through state() lasts only until the
    // next step. With align_samples at 100, calls 1 to 100 run without the gyroscope option.
    state_.calc_options = aligning ? config_.calc_options & ~ORVO_OPT_GYRO : config_.calc_options;
    All_Calc_Orvo(&state_);
    ++samples_;

    Orientation o;
    o.roll = state_.orient_roll;
    o.pitch = state_.orient_pitch;
    o.yaw = state_.orient_yaw;
    o.heading_abs = state_.euler_heading_abs;
    o.loc_acc = {state_.loc_acc_x, state_.loc_acc_y, state_.loc_acc_z};
    // Called even while the check is off, so that the guard already holds a last attitude when
    // checking begins.
    if (config_.spike_guard) guard_.apply(state_, o, samples_ > config_.align_samples + kSpikeGuardSettle);
    return o;
}

Vec3 OrvoEstimator::gyro_bias_dps() const {
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = -1.0 * ((state_.gyro_offset[i] - kConverterMiddle) / config_.gyro_sensitivity[i] * 1000.0);
    return {v[0], v[1], v[2]};
}

}  // namespace orvocall
