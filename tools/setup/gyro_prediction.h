// How well the gyroscope predicts a vector fixed in the world (gravity, the
// earth's field) as the sensor turns: over short windows the gyroscope's
// turn carries the vector from the window's start to its end, and the
// reading there is compared with the prediction.
#ifndef RIG_GYRO_PREDICTION_H
#define RIG_GYRO_PREDICTION_H

#include <cstddef>
#include <vector>

#include "csv_io.h"
#include "rotation.h"

namespace rig {

// The body's turn from t0 to t1: body axes at t0 -> body axes at t1, so a
// world-fixed vector v(t0) reads transpose(turn) * v(t0) at t1.
struct TurnWindow {
    double t0 = 0.0, t1 = 0.0;
    Mat3 turn;
};

// Windows of length_s starting every stride_s whose turn is at least
// min_angle_rad. The rate is signs * (gyro - zero_dps), integrated as a
// trapezoid between rows.
std::vector<TurnWindow> turn_windows(const std::vector<LogRow>& rows, const Vec3& signs, const Vec3& zero_dps,
                                     double length_s, double stride_s, double min_angle_rad);

// A vector sampled at the rows' times, linearly interpolated in between.
class VectorSeries {
public:
    VectorSeries(std::vector<double> times, std::vector<Vec3> values);
    // Clamped to the first and last value outside the times.
    Vec3 at(double t) const;
    double first_time() const { return times_.front(); }
    double last_time() const { return times_.back(); }

private:
    std::vector<double> times_;
    std::vector<Vec3> values_;
};

// Mean of the values within half_width_s either side of each time (a
// vibration or a head's quick jolts averaged out).
std::vector<Vec3> moving_average(const std::vector<double>& times, const std::vector<Vec3>& values,
                                 double half_width_s);

// The distance between the unit reading at the end of each window and the
// gyroscope's prediction from the start, the readings taken lag_s later
// than the gyroscope (a vector sensor that lags by lag_s): its mean square
// and its median. Windows whose shifted ends leave the series are skipped,
// and with a gate, those where a reading's length is off expected_norm by
// more than the tolerance (an accelerometer that feels more than gravity);
// count says how many were used.
struct PredictionMismatch {
    double mean_sq = 0.0;
    double median = 0.0;
    std::size_t count = 0;
};
struct LengthGate {
    double expected_norm = 0.0;  // 0: no gate
    double tolerance = 0.0;
};
PredictionMismatch prediction_mismatch(const std::vector<TurnWindow>& windows, const VectorSeries& series, double lag_s,
                                       const LengthGate& gate = {});

}  // namespace rig

#endif
