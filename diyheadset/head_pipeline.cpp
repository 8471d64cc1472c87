#include "head_pipeline.h"

namespace diy {

namespace {

// Readings stamped on arrival are kept this far apart at least, seconds,
// since several lines may arrive in one read.
const double kMinArrivalStep = 0.0001;

}  // namespace

HeadPipeline::HeadPipeline(const Settings& settings)
    : settings_(settings),
      caller_(settings.caller),
      timing_(
          settings.caller.timing, 0.0, [this](const orvocall::TimedSample& s) { OnSample(s); },
          orvocall::GapRules{orvocall::kDefaultMaxGap, true}, settings.caller.readings) {}

bool HeadPipeline::Take(const SensorReading& reading, double arrival_s) {
    orvocall::Reading r;
    if (reading.has_time) {
        const bool was_ms = watch_.milliseconds();
        if (any_column_)
            watch_.observe(reading.time_s - last_column_s_, arrival_s - last_arrival_s_, timing_.gaps().max_gap_s);
        last_column_s_ = reading.time_s;
        last_arrival_s_ = arrival_s;
        any_column_ = true;
        if (watch_.milliseconds() && !was_ms) timing_.restart();
        r.time = watch_.milliseconds() ? reading.time_s / 1000.0 : reading.time_s;
    } else {
        r.time =
            any_reading_ && arrival_s < last_time_s_ + kMinArrivalStep ? last_time_s_ + kMinArrivalStep : arrival_s;
    }
    r.gyro_dps = {reading.gyro_dps[0] * settings_.gyro_signs[0], reading.gyro_dps[1] * settings_.gyro_signs[1],
                  reading.gyro_dps[2] * settings_.gyro_signs[2]};
    r.acc_g = {reading.acc_g[0] * settings_.acc_signs[0], reading.acc_g[1] * settings_.acc_signs[1],
               reading.acc_g[2] * settings_.acc_signs[2]};
    r.mag = {reading.mag[0] * settings_.mag_signs[0], reading.mag[1] * settings_.mag_signs[1],
             reading.mag[2] * settings_.mag_signs[2]};
    if (!orvocall::within_limits(r)) {
        ++skipped_;
        return false;
    }
    last_time_s_ = r.time;
    any_reading_ = true;
    timing_.push(r);
    return true;
}

void HeadPipeline::Restart() { timing_.restart(); }

void HeadPipeline::OnSample(const orvocall::TimedSample& s) {
    const orvocall::Orientation o = caller_.step_rates(s.gyro_dps, s.acc_g, s.mag, s.period_scale);
    attitude_ = {o.yaw, o.pitch, o.roll};
    ++samples_;
    if (observer_ != nullptr) observer_(observer_context_, s.time, attitude_);
}

}  // namespace diy
