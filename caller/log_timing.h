// Turns readings at the log's own sample times into library samples.
// The library assumes 125 samples per second, so either
//  - resample: samples on a 125 Hz grid from the first reading's time; the
//    gyroscope value is the mean rate over the grid interval (the exact
//    integral of the linearly interpolated rate, so no angle is lost or
//    gained), accelerometer and magnetometer are interpolated linearly; the
//    first sample carries the first reading's values; or
//  - scale: one sample per reading; the gyroscope value is the mean of the
//    reading's rate and the previous one's (trapezoid), and the increment
//    is scaled to the real interval (period_scale = interval * 125); the
//    first reading counts as one nominal period.
// What a reading stands for (ReadingSpan):
//  - point: the sensor's values at the reading's time (the rates between
//    two readings interpolated linearly, as above);
//  - interval: the sensor's mean over the interval that ends at the
//    reading's time, as a sensor that averages or filters inside gives it:
//    the rate is taken as constant over that interval (scale: the reading's
//    own rate, no trapezoid), and the accelerometer and magnetometer are
//    read half an interval later on the line between readings (at most the
//    newest reading), where their values of the sample's time lie.
// Gaps between readings are bounded: one longer than max_gap_s is refused,
// or in a live stream starts a new grid; an allowed gap longer than
// kMaxFilledGap is never filled. A new grid begins at the reading, as the
// first reading did, so no gap ever gives more than kMaxGapSamples samples.
#ifndef ORVO_CALLER_LOG_TIMING_H
#define ORVO_CALLER_LOG_TIMING_H

#include <cstddef>
#include <functional>

#include "caller_types.h"

namespace orvocall {

enum class Timing { resample, scale };
enum class ReadingSpan { point, interval };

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
    // Longest accepted interval between two readings, seconds.
    double max_gap_s = kDefaultMaxGap;
    // A live stream starts a new grid at a longer gap or at a time that
    // does not rise instead of refusing the reading.
    bool restart_on_bad_time = false;
};

// One reading: time s, gyroscope deg/s, accelerometer g, magnetometer any unit.
struct Reading {
    double time = 0.0;
    Vec3 gyro_dps, acc_g, mag;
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
    enum class Push { taken, time_not_rising, gap_too_long };

    // rate_hz > 0: reading i is taken at time i / rate_hz whatever its time
    // says; 0: its time, which must rise strictly.
    LogTiming(Timing timing, double rate_hz, Sink sink, GapRules gaps = {}, ReadingSpan span = ReadingSpan::point);

    // A refused reading (never in a live stream) changes nothing; time() and
    // last_time() then give its time and the previous one.
    Push push(const Reading& reading);
    // The next reading starts a new grid.
    void restart() { started_ = false; }

    std::size_t readings() const { return readings_; }
    // New grids at gaps not filled (longer than kMaxFilledGap, or any bad
    // time in a live stream).
    std::size_t restarts() const { return restarts_; }
    // Time of the reading pushed last (taken or not), and of the last taken.
    double time() const { return time_; }
    double last_time() const { return prev_t_; }
    const GapRules& gaps() const { return gaps_; }

private:
    void start(const Reading& r, double t);
    void push_resample(const Reading& r, double t);
    void push_scale(const Reading& r, double t);

    Timing timing_;
    ReadingSpan span_;
    double rate_hz_;
    Sink sink_;
    GapRules gaps_;
    bool started_ = false;
    std::size_t readings_ = 0;
    std::size_t restarts_ = 0;
    Reading prev_;
    double time_ = 0.0;
    double prev_t_ = 0.0;
    double t0_ = 0.0;
    Vec3 integral_prev_;     // degrees turned from t0 to prev_t_
    Vec3 integral_emitted_;  // degrees turned from t0 to the last grid sample
    std::size_t grid_index_ = 0;
};

}  // namespace orvocall

#endif
