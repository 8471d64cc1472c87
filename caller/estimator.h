// The estimator behind the caller: conditioned readings in, one attitude
// out per sample. Orvomath is one; another plugs in beside it with a value
// of Filter (caller_config.h), its word in the "filter" setting
// (caller_settings.cpp) and a case in make_estimator.
#ifndef ORVO_CALLER_ESTIMATOR_H
#define ORVO_CALLER_ESTIMATOR_H

#include <memory>

#include "caller_config.h"
#include "caller_types.h"

namespace orvocall {

struct ImuSample {
    // Gyroscope, deg/s, as logged (the estimator takes its own bias off).
    Vec3 gyro_dps;
    // A converter's readings, offset units, when the source has them (the
    // simulator); gyro_dps is then their rate at the nominal zero.
    bool has_readings = false;
    double gyro_readings[3] = {};
    // Sample length in units of 1/125 s.
    double period_scale = 1.0;
    Vec3 acc_g;  // a level device reads (0, 0, -1)
    Vec3 mag;    // any unit
};

class Estimator {
public:
    virtual ~Estimator() = default;
    virtual Orientation step(const ImuSample& s) = 0;
    // The gyroscope bias the estimator takes off now, deg/s.
    virtual Vec3 gyro_bias_dps() const = 0;
};

// The estimator the configuration names.
std::unique_ptr<Estimator> make_estimator(const CallerConfig& config);

}  // namespace orvocall

#endif
