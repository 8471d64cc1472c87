// Logged rows through the caller core's timing (resample or scale onto the
// library's 125 samples per second; see log_timing.h of the core), with a
// refused row turned into a CsvError naming its line.
#ifndef RIG_LOG_ROW_TIMING_H
#define RIG_LOG_ROW_TIMING_H

#include <cstddef>

#include "log_timing.h"
#include "csv_io.h"
#include "rotation.h"

namespace rig {

using orvocall::GapRules;
using orvocall::kDefaultMaxGap;
using orvocall::kMaxFilledGap;
using orvocall::kMaxGapLimit;
using orvocall::kMaxGapSamples;
using orvocall::kMaxLogRate;
using orvocall::kMinLogRate;
using orvocall::TimedSample;
using orvocall::Timing;

class LogTiming {
public:
    using Sink = orvocall::LogTiming::Sink;

    // rate_hz > 0: row i is taken at time i / rate_hz whatever its time
    // column says; 0: the time column, which must rise strictly.
    LogTiming(Timing timing, double rate_hz, Sink sink, GapRules gaps = {},
              orvocall::ReadingSpan span = orvocall::ReadingSpan::point);

    // Throws CsvError for a time that does not rise or a gap beyond max_gap_s.
    void push(const LogRow& row);
    std::size_t rows() const { return timing_.readings(); }
    std::size_t restarts() const { return timing_.restarts(); }

private:
    orvocall::LogTiming timing_;
};

}  // namespace rig

#endif
