// The board's lines to an attitude, platform-free: the line reader (a bad
// line, one beyond the reading limits among them, is skipped and counted,
// so it costs one sample), axis signs, the time (the line's own, read as
// milliseconds once it turns out to count them, or its arrival), the
// 125 Hz grid and the caller core.
#ifndef DIYHEADSET_HEAD_PIPELINE_H
#define DIYHEADSET_HEAD_PIPELINE_H

#include <stddef.h>

#include "caller.h"
#include "line_clock.h"
#include "log_line.h"
#include "log_timing.h"
#include "settings.h"

namespace diy {

using orvocall::Attitude;

class HeadPipeline {
public:
    // Rows without the time column held for one arrival at the most; more
    // are stamped as an arrival of their own.
    static const size_t kMaxArrivalRows = 64;

    explicit HeadPipeline(const Settings& settings);

    // One line without its line end; arrival_s is when it arrived, seconds
    // (a monotonic clock). The rows decide whether the board sends the time
    // column: as its first row does. A row without it waits for
    // EndArrival(), or for a line that arrived later.
    orvocall::LineKind TakeLine(const char* line, size_t length, double arrival_s);
    // Every line of one read is in: rows without the time column are
    // stamped, spread over the time since the rows before them.
    void EndArrival();
    // The port was reopened: the next line may be a header, the next row
    // starts a new grid, and a row still waiting is dropped.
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
    // Bad lines, and what was wrong with the last one.
    unsigned long skipped() const { return skipped_; }
    const char* line_message() const { return reader_.message(); }
    unsigned long restarts() const { return static_cast<unsigned long>(timing_.restarts()); }
    // The time column was found to count milliseconds.
    bool milliseconds() const { return column_clock_.milliseconds(); }
    const orvocall::Caller& caller() const { return caller_; }

private:
    void Push(const orvocall::LogLine& line, double time_s);
    void OnSample(const orvocall::TimedSample& s);

    orvocall::AxisSigns signs_;
    orvocall::Caller caller_;
    orvocall::LogTiming timing_;
    orvocall::LogLineReader reader_;
    orvocall::ColumnClock column_clock_;
    orvocall::ArrivalClock arrival_clock_;
    orvocall::LogLine waiting_[kMaxArrivalRows];
    double stamps_[kMaxArrivalRows] = {};
    size_t waiting_count_ = 0;
    size_t lines_ = 0;  // since the opening
    double waiting_arrival_s_ = 0.0;
    Attitude attitude_;
    unsigned long samples_ = 0;
    unsigned long skipped_ = 0;
    Observer observer_ = nullptr;
    void* observer_context_ = nullptr;
};

}  // namespace diy

#endif
