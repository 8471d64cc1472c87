#include "log_row_timing.h"

#include <cstdio>
#include <utility>

namespace rig {

namespace {

std::string seconds(double t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6f", t);
    if (std::string(buf).size() > 20) std::snprintf(buf, sizeof buf, "%.6g", t);
    return buf;
}

}  // namespace

LogTiming::LogTiming(Timing timing, double rate_hz, Sink sink, GapRules gaps, orvocall::ReadingSpan span)
    : timing_(timing, rate_hz, std::move(sink), gaps, span) {}

void LogTiming::push(const LogRow& row) {
    using Push = orvocall::LogTiming::Push;
    const Push result = timing_.push({row.time, row.gyro_dps, row.acc_g, row.mag});
    if (result == Push::taken) return;
    const double t = timing_.time(), prev = timing_.last_time();
    if (result == Push::time_not_rising)
        throw CsvError(row.line,
                       "time " + seconds(t) + " s does not come after the previous row's " + seconds(prev) + " s");
    throw CsvError(row.line, "time " + seconds(t) + " s comes " + seconds(t - prev) +
                                 " s after the previous row's, more than --max-gap " +
                                 seconds(timing_.gaps().max_gap_s) + " s");
}

}  // namespace rig
