// Orvomath as a device driver runs it: one record per device, the
// gyroscope increments formed from the readings with the record's own
// offsets and sensitivities, one All_Calc_Orvo call per sample.
//
// The library keeps its two averaging-window counters per process, not per
// record, so two live estimators in one process (on one thread or several)
// would change each other's results: a second one is refused while the
// first lives (EstimatorInUse). Each new one restarts the counters at their
// load value, so it gives what it gives alone in a fresh process.
#ifndef ORVO_CALLER_ORVO_ESTIMATOR_H
#define ORVO_CALLER_ORVO_ESTIMATOR_H

#include <stdexcept>

#include "caller_config.h"
#include "estimator.h"
#include "orvomath.h"
#include "spike_guard.h"

namespace orvocall {

// A second live Orvomath estimator in the process; what() says why.
class EstimatorInUse : public std::runtime_error {
public:
    EstimatorInUse();
};

class OrvoEstimator : public Estimator {
public:
    // Throws EstimatorInUse while another one lives.
    explicit OrvoEstimator(const CallerConfig& config);
    ~OrvoEstimator() override;
    OrvoEstimator(const OrvoEstimator&) = delete;
    OrvoEstimator& operator=(const OrvoEstimator&) = delete;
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
    SpikeGuard guard_;
};

}  // namespace orvocall

#endif
