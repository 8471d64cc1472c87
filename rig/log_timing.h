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
// Gaps between rows are bounded: one longer than max_gap_s is an error, or
// in a live stream a restart; an allowed gap longer than kMaxFilledGap is
// never filled. A restart begins a new grid at the row, as the first row
// did, so no gap ever gives more than kMaxGapSamples samples.
#ifndef RIG_LOG_TIMING_H
#define RIG_LOG_TIMING_H

#include <cstddef>
#include <functional>

#include "csv_io.h"
#include "rotation.h"

namespace rig {

enum class Timing { resample, scale };

// The longest gap the grid is filled across, seconds, and the samples that makes.
constexpr double kMaxFilledGap = 10.0;
constexpr std::size_t kMaxGapSamples = 1250;
// Default and upper limit of max_gap_s, seconds.
constexpr double kDefaultMaxGap = 1.0;
constexpr double kMaxGapLimit = 86400.0;
// Range of rate_hz.
constexpr double kMinLogRate = 1.0;
constexpr double kMaxLogRate = 10000.0;

struct GapRules {
    // Longest accepted interval between two rows, seconds.
    double max_gap_s = kDefaultMaxGap;
    // A live stream restarts the grid at a longer gap or at a time that does
    // not rise instead of throwing.
    bool restart_on_bad_time = false;
};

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
    LogTiming(Timing timing, double rate_hz, Sink sink, GapRules gaps = {});

    // Throws CsvError for a time that does not rise or a gap beyond max_gap_s.
    void push(const LogRow& row);
    std::size_t rows() const { return rows_; }
    // Grid restarts at gaps not filled (longer than kMaxFilledGap, or any
    // bad time in a live stream).
    std::size_t restarts() const { return restarts_; }

private:
    void start(const LogRow& row, double t);
    void push_resample(const LogRow& row, double t);
    void push_scale(const LogRow& row, double t);

    Timing timing_;
    double rate_hz_;
    Sink sink_;
    GapRules gaps_;
    std::size_t rows_ = 0;
    std::size_t restarts_ = 0;
    LogRow prev_;
    double prev_t_ = 0.0;
    double t0_ = 0.0;
    Vec3 integral_prev_;     // degrees turned from t0 to prev_t_
    Vec3 integral_emitted_;  // degrees turned from t0 to the last grid sample
    std::size_t grid_index_ = 0;
};

}  // namespace rig

#endif
