/*
 * Checks a reading's numbers against fixed limits, and recognises a time column that counts
 * milliseconds from a run of steps.
 */
#include "reading_limits.h"

#include <cmath>

namespace orvocall {

namespace {

// NaN fails each comparison, so it is refused like a value out of range.
bool within(const Vec3& v, double limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

}  // namespace

bool within_limits(const Reading& r) {
    return std::isfinite(r.time) && within(r.gyro_dps, kMaxGyroDps) && within(r.acc_g, kMaxAccG) &&
           within(r.mag, kMaxMagUnits);
}

void MillisecondWatch::observe(double step_s, double arrival_step_s, double max_gap_s) {
    // With a limit of 1 s, a step of 8 fits only as 8 ms.
    const bool ms_step = step_s > max_gap_s && step_s / 1000.0 <= max_gap_s;
    if (!ms_step) {
        run_ = 0;
        column_sum_ = arrival_sum_ = 0.0;
        return;
    }
    ++run_;
    column_sum_ += step_s;
    if (arrival_step_s > 0.0) arrival_sum_ += arrival_step_s;
    if (run_ >= kMillisecondRuns && (arrival_sum_ <= 0.0 || column_sum_ > 100.0 * arrival_sum_)) milliseconds_ = true;
}

}  // namespace orvocall
