// The project's own estimator (orvoahrs) behind the caller: the rates in
// deg/s over the sample's own length, the accelerometer, and the
// magnetometer unless the caller runs it 6-axis.
#ifndef ORVO_CALLER_AHRS_ESTIMATOR_H
#define ORVO_CALLER_AHRS_ESTIMATOR_H

#include "caller_config.h"
#include "estimator.h"
#include "orvoahrs.h"

namespace orvocall {

class OrvoAhrsEstimator : public Estimator {
public:
    // The parameters were checked when they were set (caller_settings.cpp);
    // a set the library refuses throws std::invalid_argument.
    explicit OrvoAhrsEstimator(const CallerConfig& config);
    Orientation step(const ImuSample& s) override;
    Vec3 gyro_bias_dps() const override;

    const OrvoAhrs& state() const { return ahrs_; }

private:
    OrvoAhrs ahrs_;
    bool use_mag_;
};

}  // namespace orvocall

#endif
