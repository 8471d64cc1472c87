/*
 * Carries each text line through to an attitude. TakeLine parses it and either pushes it with its
 * column time or holds it until EndArrival can stamp the whole group. Push applies the axis signs
 * and hands the reading to the timing stage, which calls OnSample for each grid sample, and that
 * steps the caller core.
 */
#include "head_pipeline.h"

namespace diy {

namespace {

orvocall::AxisSigns SignsOf(const Settings& s) {
    orvocall::AxisSigns signs;
    signs.gyro = {s.gyro_signs[0], s.gyro_signs[1], s.gyro_signs[2]};
    signs.acc = {s.acc_signs[0], s.acc_signs[1], s.acc_signs[2]};
    signs.mag = {s.mag_signs[0], s.mag_signs[1], s.mag_signs[2]};
    return signs;
}

}  // namespace

HeadPipeline::HeadPipeline(const Settings& settings)
    : signs_(SignsOf(settings)),
      caller_(settings.caller),
      timing_(
          settings.caller.timing, 0.0, [this](const orvocall::TimedSample& s) { OnSample(s); },
          orvocall::GapRules{orvocall::kDefaultMaxGap, true}, settings.caller.readings),
      reader_(orvocall::LineColumns::as_first_row) {}

orvocall::LineKind HeadPipeline::TakeLine(const char* line, size_t length, double arrival_s) {
    orvocall::LogLine read;
    const orvocall::LineKind kind = reader_.read(line, length, ++lines_, read);
    if (kind == orvocall::LineKind::bad) ++skipped_;
    if (kind != orvocall::LineKind::row) return kind;
    if (read.has_time) {
        bool switched = false;
        const double t = column_clock_.seconds(read.time, arrival_s, timing_.gaps().max_gap_s, switched);
        // Earlier times were on the other scale, so the grid must start afresh before this row
        // goes in.
        if (switched) timing_.restart();
        Push(read, t);
        return kind;
    }
    // Rows held from another arrival are flushed first, and so is a full buffer: with 64 waiting,
    // the 65th row flushes them and takes slot 0, which keeps the index below within the array.
    if (waiting_count_ == kMaxArrivalRows || (waiting_count_ > 0 && arrival_s != waiting_arrival_s_)) EndArrival();
    waiting_[waiting_count_++] = read;
    waiting_arrival_s_ = arrival_s;
    return kind;
}

void HeadPipeline::EndArrival() {
    arrival_clock_.stamp(waiting_arrival_s_, waiting_count_, stamps_);
    for (size_t i = 0; i < waiting_count_; ++i) Push(waiting_[i], stamps_[i]);
    waiting_count_ = 0;
}

void HeadPipeline::Restart() {
    timing_.restart();
    reader_.restart();
    waiting_count_ = 0;
    // The next line is numbered 1 again, as at the first opening.
    lines_ = 0;
}

void HeadPipeline::Push(const orvocall::LogLine& line, double time_s) {
    timing_.push(orvocall::signed_reading(line, signs_, time_s));
}

void HeadPipeline::OnSample(const orvocall::TimedSample& s) {
    const orvocall::Orientation o = caller_.step_rates(s.gyro_dps, s.acc_g, s.mag, s.period_scale);
    attitude_ = {o.yaw, o.pitch, o.roll};
    ++samples_;
    if (observer_ != nullptr) observer_(observer_context_, s.time, attitude_);
}

}  // namespace diy
