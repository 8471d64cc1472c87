// Orvomath as a device driver runs it: one record per device, the
// gyroscope increments formed from the readings with the record's own
// offsets and sensitivities, one All_Calc_Orvo call per sample.
#ifndef ORVO_CALLER_ORVO_ESTIMATOR_H
#define ORVO_CALLER_ORVO_ESTIMATOR_H

#include "caller_config.h"
#include "estimator.h"
#include "orvomath.h"

namespace orvocall {

class OrvoEstimator : public Estimator {
public:
    explicit OrvoEstimator(const CallerConfig& config);
    Orientation step(const ImuSample& s) override;
    // (kConverterMiddle - gyro_offset) / sensitivity * 1000.
    Vec3 gyro_bias_dps() const override;

    const TrackerState& state() const { return state_; }
    TrackerState& state() { return state_; }
    long samples() const { return samples_; }

private:
    CallerConfig config_;
    TrackerState state_;
    long samples_ = 0;
};

}  // namespace orvocall

#endif
