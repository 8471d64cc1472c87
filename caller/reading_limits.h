// The largest reading taken from a log or a board; beyond them a reading is
// refused (a log) or skipped and counted (a live source).
#ifndef ORVO_CALLER_READING_LIMITS_H
#define ORVO_CALLER_READING_LIMITS_H

#include "log_timing.h"

namespace orvocall {

constexpr double kMaxGyroDps = 10000.0;
constexpr double kMaxAccG = 100.0;
constexpr double kMaxMagUnits = 1e6;

// Every value finite and each sensor within its limit.
bool within_limits(const Reading& r);

// Watches the time column for milliseconds: a board stamping its lines in
// ms steps 1000 times too far, so every line comes after a gap too long
// to fill. After kMillisecondRuns such steps in a row that would all be
// sound in seconds, and that together span over 100 times the time the
// lines took to arrive (when that is known), milliseconds() turns true;
// a slow board in seconds is not taken for one.
class MillisecondWatch {
public:
    static constexpr int kMillisecondRuns = 8;
    // The column's step between two lines, the arrival times' step (0 or
    // less: not known) and the longest allowed gap, seconds.
    void observe(double step_s, double arrival_step_s, double max_gap_s);
    bool milliseconds() const { return milliseconds_; }

private:
    int run_ = 0;
    double column_sum_ = 0.0, arrival_sum_ = 0.0;
    bool milliseconds_ = false;
};

}  // namespace orvocall

#endif
