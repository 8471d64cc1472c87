// The delay of a vector sensor (the magnetometer) against the gyroscope:
// the lag at which the sensor's change over short windows best matches the
// gyroscope's turn of its earlier reading.
#ifndef RIG_MAG_DELAY_H
#define RIG_MAG_DELAY_H

#include <cstddef>
#include <vector>

#include "gyro_prediction.h"

namespace rig {

struct DelayEstimate {
    bool ok = false;       // a clear minimum inside the searched range
    double delay_s = 0.0;  // positive: the sensor lags the gyroscope
    // RMS of the unit-vector mismatch at lag 0 and at the delay.
    double mismatch_at_zero = 0.0, mismatch_at_delay = 0.0;
    std::size_t windows = 0;
};

constexpr double kMinDelaySearch = -0.2, kMaxDelaySearch = 0.3, kDelaySearchStep = 0.001;
// Fewer turning windows than this give no estimate.
constexpr std::size_t kMinDelayWindows = 50;

DelayEstimate estimate_delay(const std::vector<TurnWindow>& windows, const VectorSeries& series,
                             const LengthGate& gate = {});

}  // namespace rig

#endif
