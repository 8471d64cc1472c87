// Everything a caller decides around the library: the record's settings,
// how readings become increments, the start-up alignment, and the optional
// conditioning of the readings before the estimator sees them. The default
// is the exact mode: the driver as the rig has always run it, no
// conditioning.
#ifndef ORVO_CALLER_CONFIG_H
#define ORVO_CALLER_CONFIG_H

#include <array>
#include <cstdint>

#include "caller_types.h"
#include "log_timing.h"
#include "orvoahrs.h"
#include "orvomath.h"

namespace orvocall {

// The estimator behind the caller: Orvomath as a driver runs it, or the
// project's own (orvoahrs).
enum class Filter { orvomath, orvoahrs };

// orvoahrs's parameters at the library's defaults (the gyroscope in deg/s).
OrvoAhrsParams ahrs_default_params();

struct AhrsConfig {
    OrvoAhrsParams params = ahrs_default_params();
    // 9-axis: the magnetometer corrects the heading; 6-axis: it is not read.
    bool use_mag = true;
};

struct Conditioning {
    // Accelerometer: while its magnitude is off its resting value (1 g, or
    // what a miscalibrated one reads: learned from its first reading and
    // the sound ones after it, within about 30 s) by more than this (g),
    // or its direction off the carried gravity by more than acc_angle_gate
    // (degrees), the estimator gets gravity carried with the gyroscope from
    // the last sound reading. 0: that test is off.
    double acc_gate_g = 0.0;
    double acc_angle_gate_deg = 0.0;
    // With either test on: the carried gravity follows the sound readings
    // with this time constant (seconds) and is what the estimator gets; 0:
    // it gets each sound reading itself.
    double acc_time_s = 0.0;
    // Magnetometer: while its magnitude is off the reference by more than
    // this fraction, or its dip by more than mag_dip_gate_deg degrees, the
    // estimator gets the last sound field carried with the gyroscope. The
    // reference is the mean of the first sound second. 0: that test is off.
    double mag_norm_gate = 0.0;
    double mag_dip_gate_deg = 0.0;
    // Also while the gyroscope turns faster than this (deg/s): a lagging
    // magnetometer is off by most then. 0: that test is off.
    double mag_rate_gate_dps = 0.0;
    // The same for the carried field.
    double mag_time_s = 0.0;
    // The magnetometer's lag behind the gyroscope, seconds: each reading is
    // turned on by the rotation the gyroscope measured over that time.
    double mag_delay_s = 0.0;
    // Hard- and soft-iron correction: m' = soft * (m - hard).
    Vec3 mag_hard_iron;
    double mag_soft_iron[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Accelerometer scale per axis: the readings times it make gravity read
    // 1 g (orvo_setup estimates it). Applied first.
    std::array<double, 3> acc_scale{1.0, 1.0, 1.0};
};

struct CallerConfig {
    Filter filter = Filter::orvomath;
    std::int32_t mode_code = ORVO_MODE_1023;
    std::uint32_t calc_options = ORVO_OPT_ALL;
    double comp_gain = 0.05;
    double rate_tolerance_deg = 0.5;  // degrees per sample
    double mag_inclination_deg = 64.0;
    double mag_heading_offset = 0.0;
    double mag_z_sign_limit = -1.0;
    std::array<double, 3> gyro_deadband{0.0, 0.0, 0.0};  // units of 0.008 deg per sample
    // Thousandths of an offset unit per deg/s.
    std::array<double, 3> gyro_sensitivity{5.0, 5.0, 5.0};
    // The record's starting gyro_offset, offset units. Rates are read as an
    // ideal converter with its zero at kConverterMiddle (2) reads them, so a
    // level below 2 takes a known resting rate off; offset learning adjusts
    // it from there.
    std::array<double, 3> gyro_zero_level{2.0, 2.0, 2.0};
    // Accelerometer z channel: zero level and raw units per g.
    double acc_offset_z = 512.0;
    double acc_scale_z = 256.0;
    // Start-up alignment: for this many first samples gyroscope integration
    // is off (calc_options without bit 4), which sets the orientation to the
    // gravity tilt and magnetic heading. Keep it below 12: the stillness
    // counters run on meanwhile, and the dead-band stage must see the count
    // of 12 to capture its band.
    int align_samples = 10;
    // Orvomath: an attitude that turns further in one sample than the
    // gyroscope and the library's corrections allow (its roll pulled the long
    // way round at +-180 degrees) is replaced by the last one carried on with
    // the gyroscope, and the record goes on from that (spike_guard.h).
    bool spike_guard = false;
    // How logged readings become samples at 125 per second.
    Timing timing = Timing::resample;
    // What one reading stands for: the values at its time, or the mean over
    // the interval up to it (log_timing.h).
    ReadingSpan readings = ReadingSpan::point;
    // The conditioning was made for Orvomath: with orvoahrs, which has its
    // own answers to linear acceleration and magnetic disturbance, the
    // gates are best off; the magnetometer delay and iron correction apply
    // to both.
    Conditioning conditioning;
    // orvoahrs's parameters (read with filter orvoahrs only).
    AhrsConfig ahrs;
};

// The exact mode: the record as the rig's simulator has always set it, no
// conditioning (a default-constructed CallerConfig).
CallerConfig exact_defaults();
// Defaults for real sensors (orvo_stream, the headset library), chosen on
// ground truth: see sim/ACCURACY.md. Without an argument: the estimator that
// measures best there (orvoahrs); with one, the best found for that filter.
CallerConfig real_sensor_defaults();
CallerConfig real_sensor_defaults(Filter filter);

}  // namespace orvocall

#endif
