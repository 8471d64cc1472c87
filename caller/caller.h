// The caller: readings -> conditioning -> the estimator, one sample at a
// time. What orvo_replay, orvo_stream, the rig and the headsets all run.
#ifndef ORVO_CALLER_CALLER_H
#define ORVO_CALLER_CALLER_H

#include <memory>

#include "caller_config.h"
#include "conditioning.h"
#include "estimator.h"
#include "orvo_estimator.h"

namespace orvocall {

class Caller {
public:
    explicit Caller(const CallerConfig& config);

    // One sample from rates in deg/s (a logged device); period_scale is the
    // sample's length in units of 1/125 s: the increment is the angle turned
    // in that time.
    Orientation step_rates(const Vec3& rate_dps, const Vec3& acc_g, const Vec3& mag, double period_scale = 1.0);
    // One sample from a converter's readings in offset units (1/125 s).
    Orientation step_readings(const double readings[3], const Vec3& acc_g, const Vec3& mag);

    // The gyroscope bias the estimator takes off, deg/s.
    Vec3 gyro_bias_dps() const { return estimator_->gyro_bias_dps(); }
    const CallerConfig& config() const { return config_; }
    const Conditioner& conditioner() const { return conditioner_; }
    long samples() const { return samples_; }
    // The Orvomath record behind the caller, or null with another filter.
    const TrackerState* orvo_state() const { return orvo_ != nullptr ? &orvo_->state() : nullptr; }
    TrackerState* orvo_state() { return orvo_ != nullptr ? &orvo_->state() : nullptr; }

private:
    Orientation run(ImuSample& s);

    CallerConfig config_;
    std::unique_ptr<Estimator> estimator_;
    OrvoEstimator* orvo_ = nullptr;
    Conditioner conditioner_;
    long samples_ = 0;
};

}  // namespace orvocall

#endif
