#include "reading_limits.h"

#include <cmath>

namespace orvocall {

namespace {

bool within(const Vec3& v, double limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

}  // namespace

bool within_limits(const Reading& r) {
    return std::isfinite(r.time) && within(r.gyro_dps, kMaxGyroDps) && within(r.acc_g, kMaxAccG) &&
           within(r.mag, kMaxMagUnits);
}

void MillisecondWatch::observe(double step_s, double max_gap_s) {
    const bool ms_step = step_s > max_gap_s && step_s / 1000.0 <= max_gap_s;
    run_ = ms_step ? run_ + 1 : 0;
    if (run_ >= kMillisecondRuns) milliseconds_ = true;
}

}  // namespace orvocall
