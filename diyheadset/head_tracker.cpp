#include "head_tracker.h"

#include <cstring>

namespace diy {

namespace {

const double kPi = 3.14159265358979323846;

// Driver defaults for a head-mounted board.
const double kCompGain = 0.05;
const double kRateToleranceDeg = 0.5;
const double kMagInclinationDeg = 64.0;
const double kMagZSignLimit = -1.0;
// Accelerometer z channel as raw units: zero level and units per g.
const double kAccOffsetZ = 512.0;
const double kAccScaleZ = 256.0;

// The board's 0 deg/s as the converter's reading: the middle of its
// 4-unit span.
const double kConverterMiddle = 2.0;

// The reading of an ideal converter, offset units.
double ReadingForRate(double rate_dps, double zero_level, double sensitivity) {
    return zero_level - sensitivity / 1000.0 * rate_dps;
}

// Radians per sample at 125 samples per second.
double IncrementFromReading(double reading, double gyro_offset, double sensitivity) {
    return (gyro_offset - reading) * kPi / (22.5 * sensitivity);
}

}  // namespace

HeadTracker::HeadTracker(const Settings& settings) : calc_options_(settings.calc_options) {
    std::memset(&state_, 0, sizeof state_);
    state_.mode_code = settings.mode_code;
    state_.calc_options = settings.calc_options;
    state_.comp_gain = kCompGain;
    state_.rate_tolerance_deg = kRateToleranceDeg;
    state_.mag_inclination_deg = kMagInclinationDeg;
    state_.mag_z_sign_limit = kMagZSignLimit;
    state_.acc_offset_z = kAccOffsetZ;
    state_.acc_scale_z = kAccScaleZ;
    for (int i = 0; i < 3; ++i) {
        state_.gyro_sensitivity[i] = settings.gyro_sensitivity[i];
        state_.gyro_offset[i] = settings.gyro_zero_level[i];
    }
}

Attitude HeadTracker::Step(const GridSample& s) {
    for (int i = 0; i < 3; ++i) {
        GyroAxisBlock& axis = state_.gyro_axis[i];
        const double reading = ReadingForRate(s.gyro_dps[i], kConverterMiddle, state_.gyro_sensitivity[i]);
        const double incr = IncrementFromReading(reading, state_.gyro_offset[i], state_.gyro_sensitivity[i]);
        axis.gyro_incr = incr;
        // The sign reference is the increment itself; the first accumulator
        // sums the angle turned since the library last cleared it.
        axis.gyro_sign_ref = incr;
        axis.gyro_accum[0] += incr;
    }
    state_.acc_x = s.acc_g[0];
    state_.acc_y = s.acc_g[1];
    state_.acc_z = s.acc_g[2];
    state_.acc_raw_z = kAccOffsetZ + s.acc_g[2] * kAccScaleZ;
    state_.mag_x = s.mag[0];
    state_.mag_y = s.mag[1];
    if (state_.mode_code != ORVO_MODE_222 && state_.mode_code != ORVO_MODE_223) state_.mag_z = s.mag[2];

    const bool aligning = samples_ < static_cast<unsigned long>(kAlignSamples);
    state_.calc_options = aligning ? calc_options_ & ~ORVO_OPT_GYRO : calc_options_;
    All_Calc_Orvo(&state_);
    ++samples_;

    Attitude a;
    a.yaw = state_.orient_yaw;
    a.pitch = state_.orient_pitch;
    a.roll = state_.orient_roll;
    return a;
}

}  // namespace diy
