#include "log_timing.h"

#include <utility>

namespace rig {

namespace {

constexpr double kLibraryRate = 125.0;

Vec3 lerp(const Vec3& a, const Vec3& b, double s) { return a + s * (b - a); }

} // namespace

LogTiming::LogTiming(Timing timing, double rate_hz, Sink sink)
    : timing_(timing), rate_hz_(rate_hz), sink_(std::move(sink)) {}

void LogTiming::push(const LogRow& row) {
    const double t = rate_hz_ > 0.0 ? static_cast<double>(rows_) / rate_hz_ : row.time;
    if (rows_ > 0 && !(t > prev_t_))
        throw CsvError(row.line, "time " + format_fixed(t, 6) + " s does not come after the previous row's " +
                                     format_fixed(prev_t_, 6) + " s");
    if (timing_ == Timing::resample)
        push_resample(row, t);
    else
        push_scale(row, t);
    prev_ = row;
    prev_t_ = t;
    ++rows_;
}

void LogTiming::push_scale(const LogRow& row, double t) {
    TimedSample s;
    s.time = t;
    s.acc_g = row.acc_g;
    s.mag = row.mag;
    if (rows_ == 0) {
        s.gyro_dps = row.gyro_dps;
        s.period_scale = rate_hz_ > 0.0 ? kLibraryRate / rate_hz_ : 1.0;
    } else {
        s.gyro_dps = 0.5 * (prev_.gyro_dps + row.gyro_dps);
        s.period_scale = (t - prev_t_) * kLibraryRate;
    }
    sink_(s);
}

void LogTiming::push_resample(const LogRow& row, double t) {
    if (rows_ == 0) {
        t0_ = t;
        integral_prev_ = {};
        integral_emitted_ = {};
        TimedSample s;
        s.time = t;
        s.gyro_dps = row.gyro_dps;
        s.acc_g = row.acc_g;
        s.mag = row.mag;
        sink_(s);
        grid_index_ = 1;
        return;
    }
    const double h = t - prev_t_;
    while (true) {
        const double tk = t0_ + static_cast<double>(grid_index_) / kLibraryRate;
        if (tk > t) break;
        const double tau = tk - prev_t_;
        // Integral of the linear rate from prev_t_ to tk.
        const Vec3 part = tau * prev_.gyro_dps + (tau * tau / (2.0 * h)) * (row.gyro_dps - prev_.gyro_dps);
        const Vec3 integral = integral_prev_ + part;
        TimedSample s;
        s.time = tk;
        s.gyro_dps = kLibraryRate * (integral - integral_emitted_);
        s.acc_g = lerp(prev_.acc_g, row.acc_g, tau / h);
        s.mag = lerp(prev_.mag, row.mag, tau / h);
        sink_(s);
        integral_emitted_ = integral;
        ++grid_index_;
    }
    integral_prev_ = integral_prev_ + (0.5 * h) * (prev_.gyro_dps + row.gyro_dps);
}

} // namespace rig
