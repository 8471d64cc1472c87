#include "caller_config.h"

namespace orvocall {

OrvoAhrsParams ahrs_default_params() {
    OrvoAhrsParams p;
    orvoahrs_default_params(&p);
    p.gyro_unit = ORVOAHRS_GYRO_DEG_S;
    return p;
}

CallerConfig exact_defaults() { return CallerConfig{}; }

CallerConfig real_sensor_defaults(Filter filter) {
    // Chosen on the five trials with optical truth in data/broad (leave one
    // out) and the shipped recording; docs/accuracy.md has the figures.
    CallerConfig c;
    c.filter = filter;
    c.calc_options = ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO | ORVO_OPT_HANDLE;
    // With gravity conditioned below, a stronger pull toward it and the
    // field costs little and holds the attitude far better.
    c.comp_gain = 0.2;
    // A finer scale of the same rates: the rest test fires below about
    // 0.12 deg/s instead of 1.17, so offset learning sees only true rests.
    c.gyro_sensitivity = {50.0, 50.0, 50.0};
    if (filter == Filter::orvoahrs) {
        // orvoahrs filters linear acceleration and holds the heading
        // through magnetic disturbances itself: no gates, its own defaults.
        // A board's readings are its means over the sample interval (taken
        // as values at their times, the attitude comes half an interval late).
        c.readings = ReadingSpan::interval;
        return c;
    }
    // The roll does not sweep a whole turn where it crosses +-180 degrees.
    c.spike_guard = true;
    Conditioning& k = c.conditioning;
    // Linear acceleration is not read as tilt: gravity carried with the
    // gyroscope, following the sound readings within about two seconds.
    k.acc_gate_g = 0.03;
    k.acc_angle_gate_deg = 5.0;
    k.acc_time_s = 2.0;
    // A magnetometer lagging the gyroscope pulls the heading off in fast
    // turns: the field is carried while the head turns faster than this.
    k.mag_rate_gate_dps = 30.0;
    return c;
}

CallerConfig real_sensor_defaults() { return real_sensor_defaults(Filter::orvoahrs); }

}  // namespace orvocall
