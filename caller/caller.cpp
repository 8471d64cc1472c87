/*
 * Builds an ImuSample from rates or from converter readings; run then conditions it if any
 * conditioning is active, counts it and steps the estimator, so both entry points share one path.
 */
#include "caller.h"

#include "gyro_increment.h"

namespace orvocall {

Caller::Caller(const CallerConfig& config)
    : config_(config), estimator_(make_estimator(config)), conditioner_(config.conditioning) {
    // Null when the estimator is of another type; estimator_ keeps ownership, this is only a view
    // of it.
    orvo_ = dynamic_cast<OrvoEstimator*>(estimator_.get());
}

Orientation Caller::step_rates(const Vec3& rate_dps, const Vec3& acc_g, const Vec3& mag, double period_scale) {
    ImuSample s;
    s.gyro_dps = rate_dps;
    s.period_scale = period_scale;
    s.acc_g = acc_g;
    s.mag = mag;
    return run(s);
}

Orientation Caller::step_readings(const double readings[3], const Vec3& acc_g, const Vec3& mag) {
    ImuSample s;
    s.has_readings = true;
    double rate[3];
    for (int i = 0; i < 3; ++i) {
        s.gyro_readings[i] = readings[i];
        rate[i] = rate_for_reading(readings[i], kConverterMiddle, config_.gyro_sensitivity[i]);
    }
    s.gyro_dps = {rate[0], rate[1], rate[2]};
    s.acc_g = acc_g;
    s.mag = mag;
    return run(s);
}

Orientation Caller::run(ImuSample& s) {
    // The conditioner gets the rate less the bias estimated before this sample.
    if (conditioner_.active()) conditioner_.apply(s, s.gyro_dps - estimator_->gyro_bias_dps());
    ++samples_;
    return estimator_->step(s);
}

}  // namespace orvocall
