// The times of a board's lines: its time column, in seconds or, once that
// is noticed, in milliseconds; or, for lines without one, their arrival.
#ifndef ORVO_CALLER_LINE_CLOCK_H
#define ORVO_CALLER_LINE_CLOCK_H

#include <cstddef>

#include "reading_limits.h"

namespace orvocall {

// Spacing of arrival stamps within one arrival: the first (when nothing
// tells the rate yet; a 100 Hz board's) and the widest (after a silence).
constexpr double kFirstClockSpread = 0.01;
constexpr double kMaxClockSpread = 0.1;
// An arrival stamp comes at least this long after the one before.
constexpr double kMinStampStep = 1e-6;

// Lines stamped with their arrival: the lines of one arrival are spread
// evenly over the time since the line before them (at most kMaxClockSpread
// apart; the first arrival's kFirstClockSpread apart, the first line at
// 0 s), the last at the arrival; every stamp rises.
class ArrivalClock {
public:
    // times[0..count): the stamps of the count lines that arrived together
    // at arrival_s (a monotonic clock, seconds), in their order.
    void stamp(double arrival_s, std::size_t count, double* times);

private:
    bool started_ = false;
    double start_ = 0.0, last_ = 0.0;
};

// A time column in seconds, read as milliseconds once MillisecondWatch
// finds that it counts them.
class ColumnClock {
public:
    // The line's time in seconds; switched is true when this line showed
    // the column to count milliseconds (the grid should start anew here).
    double seconds(double column, double arrival_s, double max_gap_s, bool& switched);
    bool milliseconds() const { return watch_.milliseconds(); }

private:
    MillisecondWatch watch_;
    bool any_ = false;
    double last_column_ = 0.0, last_arrival_ = 0.0;
};

}  // namespace orvocall

#endif
