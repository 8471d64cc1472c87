/*
 * Gives each pushed reading a time, checks its gap from the reading before and hands it to start,
 * push_resample or push_scale, which send samples to the sink before push returns. The stored
 * reading and time are replaced only afterwards, because both push paths work across the interval
 * from the old reading to the new one.
 */
#include "log_timing.h"

#include <algorithm>
#include <utility>

#include "gyro_increment.h"

namespace orvocall {

namespace {

Vec3 lerp(const Vec3& a, const Vec3& b, double s) { return a + s * (b - a); }

}  // namespace

LogTiming::LogTiming(Timing timing, double rate_hz, Sink sink, GapRules gaps, ReadingSpan span)
    : timing_(timing), span_(span), rate_hz_(rate_hz), sink_(std::move(sink)), gaps_(gaps) {}

LogTiming::Push LogTiming::push(const Reading& r) {
    // With a fixed rate of 100 Hz the fourth reading taken gets 0.03 s; a refused reading is not
    // counted, so it uses up no time.
    const double t = rate_hz_ > 0.0 ? static_cast<double>(readings_) / rate_hz_ : r.time;
    time_ = t;
    bool restart = !started_;
    if (started_) {
        const double gap = t - prev_t_;
        // Negated so that a NaN gap also counts as a time that does not rise.
        if (!(gap > 0.0) || gap > gaps_.max_gap_s) {
            if (!gaps_.restart_on_bad_time) return gap > 0.0 ? Push::gap_too_long : Push::time_not_rising;
            restart = true;
        } else if (gap > kMaxFilledGap) {
            restart = true;
        }
        if (restart) ++restarts_;
    }
    if (restart)
        start(r, t);
    else if (timing_ == Timing::resample)
        push_resample(r, t);
    else
        push_scale(r, t);
    prev_ = r;
    prev_t_ = t;
    started_ = true;
    ++readings_;
    return Push::taken;
}

void LogTiming::start(const Reading& r, double t) {
    t0_ = t;
    integral_prev_ = {};
    integral_emitted_ = {};
    grid_index_ = 1;
    TimedSample s;
    s.time = t;
    s.gyro_dps = r.gyro_dps;
    s.acc_g = r.acc_g;
    s.mag = r.mag;
    if (timing_ == Timing::scale && rate_hz_ > 0.0) s.period_scale = kLibraryRate / rate_hz_;
    sink_(s);
}

void LogTiming::push_scale(const Reading& r, double t) {
    TimedSample s;
    s.time = t;
    s.acc_g = r.acc_g;
    s.mag = r.mag;
    s.gyro_dps = span_ == ReadingSpan::interval ? r.gyro_dps : 0.5 * (prev_.gyro_dps + r.gyro_dps);
    s.period_scale = (t - prev_t_) * kLibraryRate;
    sink_(s);
}

void LogTiming::push_resample(const Reading& r, double t) {
    const double h = t - prev_t_;
    const bool interval = span_ == ReadingSpan::interval;
    // A gap of at most kMaxFilledGap holds at most kMaxGapSamples grid
    // times; the bound holds whatever rounding does to tk.
    for (std::size_t n = 0; n < kMaxGapSamples; ++n) {
        // Worked out from t0_ by index, not summed step by step, so rounding does not build up.
        const double tk = t0_ + static_cast<double>(grid_index_) / kLibraryRate;
        if (tk > t) break;
        const double tau = tk - prev_t_;
        // Integral of the rate from prev_t_ to tk: linear, or r's over its interval.
        const Vec3 part = interval ? tau * r.gyro_dps
                                   : tau * prev_.gyro_dps + (tau * tau / (2.0 * h)) * (r.gyro_dps - prev_.gyro_dps);
        const Vec3 integral = integral_prev_ + part;
        TimedSample s;
        s.time = tk;
        // With readings at 0, 0.01 and 0.02 s, the sample at 0.016 s covers the turn since 0.008
        // s, on both sides of the middle reading.
        s.gyro_dps = kLibraryRate * (integral - integral_emitted_);
        // For interval readings, 0.3 of the way along reads at 0.8, and from halfway on the cap
        // holds the newest reading.
        const double f = interval ? std::min(1.0, tau / h + 0.5) : tau / h;
        s.acc_g = lerp(prev_.acc_g, r.acc_g, f);
        s.mag = lerp(prev_.mag, r.mag, f);
        sink_(s);
        integral_emitted_ = integral;
        ++grid_index_;
    }
    // Adds the whole interval, even when no grid time fell in it, so the next sample includes the
    // rest.
    integral_prev_ = integral_prev_ + (interval ? h * r.gyro_dps : (0.5 * h) * (prev_.gyro_dps + r.gyro_dps));
}

}  // namespace orvocall
