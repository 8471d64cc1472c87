// The board's readings to an attitude, platform-free: axis signs, the
// reading limits (a reading outside them is skipped and counted, so one bad
// line costs one sample), the time (the line's own, or its arrival), the
// 125 Hz grid and the caller core. A time column that turns out to count
// milliseconds is noticed and read as such from then on.
#ifndef DIYHEADSET_HEAD_PIPELINE_H
#define DIYHEADSET_HEAD_PIPELINE_H

#include "caller.h"
#include "log_timing.h"
#include "reading_limits.h"
#include "sensor_line.h"
#include "settings.h"

namespace diy {

using orvocall::Attitude;

class HeadPipeline {
public:
    explicit HeadPipeline(const Settings& settings);

    // One parsed reading; arrival_s is when its line arrived, seconds (the
    // time of a reading without a time column). False if it was skipped.
    bool Take(const SensorReading& reading, double arrival_s);
    // The next reading starts a new grid (the port was reopened).
    void Restart();
    // Called with every library sample's time and attitude, if set.
    using Observer = void (*)(void* context, double time_s, const Attitude& attitude);
    void Observe(Observer observer, void* context) {
        observer_ = observer;
        observer_context_ = context;
    }

    // The latest attitude, radians (zero before the first sample).
    const Attitude& attitude() const { return attitude_; }
    unsigned long samples() const { return samples_; }
    unsigned long skipped() const { return skipped_; }
    unsigned long restarts() const { return static_cast<unsigned long>(timing_.restarts()); }
    // The time column was found to count milliseconds.
    bool milliseconds() const { return watch_.milliseconds(); }
    const orvocall::Caller& caller() const { return caller_; }

private:
    void OnSample(const orvocall::TimedSample& s);

    Settings settings_;
    orvocall::Caller caller_;
    orvocall::LogTiming timing_;
    orvocall::MillisecondWatch watch_;
    bool any_reading_ = false;
    double last_time_s_ = 0.0;     // time given to the grid last
    double last_column_s_ = 0.0;   // the time column as read last
    double last_arrival_s_ = 0.0;  // and when that line arrived
    bool any_column_ = false;
    Attitude attitude_;
    unsigned long samples_ = 0;
    unsigned long skipped_ = 0;
    Observer observer_ = nullptr;
    void* observer_context_ = nullptr;
};

}  // namespace diy

#endif
