/*
 * Converts logged rows into samples for a consumer that expects 125 per second. push() settles the
 * row's time, checks the gap to the previous row and then begins a grid, resamples or scales; the
 * samples go straight to the sink. Resampling keeps a running integral of the turn since the grid
 * began and emits differences of it, while scaling needs just the previous row. prev_ and prev_t_
 * are replaced after the row's samples are out, because both ways read the preceding row there.
 */
#include "log_timing.h"

#include <cstdio>
#include <utility>

namespace rig {

namespace {

constexpr double kLibraryRate = 125.0;

Vec3 lerp(const Vec3& a, const Vec3& b, double s) { return a + s * (b - a); }

std::string seconds(double t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6f", t);
    // Very large times would fill a message with digits, so 1e30 is shown as "1e+30".
    if (std::string(buf).size() > 20) std::snprintf(buf, sizeof buf, "%.6g", t);
    return buf;
}

}  // namespace

LogTiming::LogTiming(Timing timing, double rate_hz, Sink sink, GapRules gaps)
    : timing_(timing), rate_hz_(rate_hz), sink_(std::move(sink)), gaps_(gaps) {}

void LogTiming::push(const LogRow& row) {
    // Computed from the row count instead of summed up, so rounding does not build up: at 100 Hz
    // row 250 is at 2.5 s.
    const double t = rate_hz_ > 0.0 ? static_cast<double>(rows_) / rate_hz_ : row.time;
    bool restart = rows_ == 0;
    if (rows_ > 0) {
        const double gap = t - prev_t_;
        // The negated comparison catches equal and falling times, and NaN as well.
        if (!(gap > 0.0) || gap > gaps_.max_gap_s) {
            if (!gaps_.restart_on_bad_time) {
                if (!(gap > 0.0))
                    throw CsvError(row.line, "time " + seconds(t) + " s does not come after the previous row's " +
                                                 seconds(prev_t_) + " s");
                throw CsvError(row.line, "time " + seconds(t) + " s comes " + seconds(gap) +
                                             " s after the previous row's, more than --max-gap " +
                                             seconds(gaps_.max_gap_s) + " s");
            }
            restart = true;
        } else if (gap > kMaxFilledGap) {
            // Reached when max_gap_s allows more than kMaxFilledGap: with a limit of 60 s, a 30 s
            // gap is no error but begins a new grid.
            restart = true;
        }
        // Inside the rows_ > 0 branch, so the first row does not count as a restart.
        if (restart) ++restarts_;
    }
    if (restart)
        start(row, t);
    else if (timing_ == Timing::resample)
        push_resample(row, t);
    else
        push_scale(row, t);
    prev_ = row;
    prev_t_ = t;
    ++rows_;
}

void LogTiming::start(const LogRow& row, double t) {
    t0_ = t;
    integral_prev_ = {};
    integral_emitted_ = {};
    // The row itself is grid point 0 and goes out below, so the next one due is point 1, 0.008 s
    // later.
    grid_index_ = 1;
    TimedSample s;
    s.time = t;
    s.gyro_dps = row.gyro_dps;
    s.acc_g = row.acc_g;
    s.mag = row.mag;
    // At a given rate of 100 Hz the scale is 125 / 100 = 1.25. With the time column there is no
    // earlier row to measure from, so it stays 1.
    if (timing_ == Timing::scale && rate_hz_ > 0.0) s.period_scale = kLibraryRate / rate_hz_;
    sink_(s);
}

void LogTiming::push_scale(const LogRow& row, double t) {
    TimedSample s;
    s.time = t;
    s.acc_g = row.acc_g;
    s.mag = row.mag;
    s.gyro_dps = 0.5 * (prev_.gyro_dps + row.gyro_dps);
    s.period_scale = (t - prev_t_) * kLibraryRate;
    sink_(s);
}

void LogTiming::push_resample(const LogRow& row, double t) {
    const double h = t - prev_t_;
    // A gap of at most kMaxFilledGap holds at most kMaxGapSamples grid
    // times; the bound holds whatever rounding does to tk.
    for (std::size_t n = 0; n < kMaxGapSamples; ++n) {
        // Rows at 0 and 0.01 s release the point at 0.008 s; the one at 0.016 s waits for a later
        // row. Rows closer together than the grid may release none.
        const double tk = t0_ + static_cast<double>(grid_index_) / kLibraryRate;
        if (tk > t) break;
        const double tau = tk - prev_t_;
        // Integral of the linear rate from prev_t_ to tk.
        const Vec3 part = tau * prev_.gyro_dps + (tau * tau / (2.0 * h)) * (row.gyro_dps - prev_.gyro_dps);
        const Vec3 integral = integral_prev_ + part;
        TimedSample s;
        s.time = tk;
        // The turn since the last emitted point, divided by 1/125 s. For a rate rising from 0 to
        // 10 deg/s over 0.01 s, the first point has turned 0.032 deg, which gives 4 deg/s.
        s.gyro_dps = kLibraryRate * (integral - integral_emitted_);
        s.acc_g = lerp(prev_.acc_g, row.acc_g, tau / h);
        s.mag = lerp(prev_.mag, row.mag, tau / h);
        sink_(s);
        integral_emitted_ = integral;
        ++grid_index_;
    }
    // Adds the row interval in full, including the part after the last grid point; that remainder
    // enters the next sample through the difference to integral_emitted_.
    integral_prev_ = integral_prev_ + (0.5 * h) * (prev_.gyro_dps + row.gyro_dps);
}

}  // namespace rig
