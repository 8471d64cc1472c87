// Turns logged rows at the log's own sample times into library samples.
// The library assumes 125 samples per second, so either
//  - resample: samples on a 125 Hz grid from the first row's time; the
//    gyroscope value is the mean rate over the grid interval (the exact
//    integral of the linearly interpolated logged rate, so no angle is lost
//    or gained), accelerometer and magnetometer are interpolated linearly;
//    the first sample carries the first row's rate; or
//  - scale: one sample per row; the gyroscope value is the mean of the
//    row's rate and the previous row's (trapezoid), and the increment is
//    scaled to the real interval (period_scale = interval * 125); the first
//    row counts as one nominal period.
#ifndef RIG_LOG_TIMING_H
#define RIG_LOG_TIMING_H

#include <cstddef>
#include <functional>

#include "csv_io.h"
#include "rotation.h"

namespace rig {

enum class Timing { resample, scale };

struct TimedSample {
    double time = 0.0;
    Vec3 gyro_dps, acc_g, mag;
    // Sample length in units of 1/125 s.
    double period_scale = 1.0;
};

class LogTiming {
public:
    using Sink = std::function<void(const TimedSample&)>;

    // rate_hz > 0: row i is taken at time i / rate_hz whatever its time
    // column says; 0: the time column, which must rise strictly.
    LogTiming(Timing timing, double rate_hz, Sink sink);

    // Throws CsvError for a time that does not rise.
    void push(const LogRow& row);
    std::size_t rows() const { return rows_; }

private:
    void push_resample(const LogRow& row, double t);
    void push_scale(const LogRow& row, double t);

    Timing timing_;
    double rate_hz_;
    Sink sink_;
    std::size_t rows_ = 0;
    LogRow prev_;
    double prev_t_ = 0.0;
    double t0_ = 0.0;
    Vec3 integral_prev_; // degrees turned from t0 to prev_t_
    Vec3 integral_emitted_; // degrees turned from t0 to the last grid sample
    std::size_t grid_index_ = 0;
};

} // namespace rig

#endif
