#include "replay.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "csv_io.h"

namespace rig {

namespace {

bool is_finite(const Orientation& o) {
    return std::isfinite(o.roll) && std::isfinite(o.pitch) && std::isfinite(o.yaw) && std::isfinite(o.heading_abs) &&
           std::isfinite(o.loc_acc.x) && std::isfinite(o.loc_acc.y) && std::isfinite(o.loc_acc.z);
}

}  // namespace

ReplayPipeline::ReplayPipeline(const ReplayOptions& options, Sink sink, bool live)
    : options_(options),
      sink_(std::move(sink)),
      caller_(options.caller),
      timing_(
          options.caller.timing, options.rate_hz, [this](const TimedSample& s) { run(s); },
          GapRules{options.max_gap_s, live}, options.caller.readings) {}

void ReplayPipeline::push(const LogRow& logged) {
    LogRow row = logged;
    row.gyro_dps = orvocall::scale_axes(options_.gyro_signs, row.gyro_dps);
    row.acc_g = orvocall::scale_axes(options_.acc_signs, row.acc_g);
    row.mag = orvocall::scale_axes(options_.mag_signs, row.mag);
    line_ = row.line;
    timing_.push(row);
    summary_.rows = timing_.rows();
    summary_.restarts = timing_.restarts();
}

void ReplayPipeline::run(const TimedSample& s) {
    ReplaySample out;
    out.time = s.time;
    out.orientation = caller_.step_rates(s.gyro_dps, s.acc_g, s.mag, s.period_scale);
    out.gyro_bias_dps = caller_.gyro_bias_dps();
    if (!is_finite(out.orientation))
        throw ReplayError("line " + std::to_string(line_) + ": the library gave a non-finite orientation");
    if (summary_.samples == 0) summary_.first_time = s.time;
    summary_.last_time = s.time;
    summary_.last = out.orientation;
    summary_.gyro_bias_dps = out.gyro_bias_dps;
    summary_.acc_replaced = caller_.conditioner().acc_replaced();
    summary_.mag_replaced = caller_.conditioner().mag_replaced();
    ++summary_.samples;
    sink_(out);
}

std::string replay_header() {
    return "time_s,roll_deg,pitch_deg,yaw_deg,heading_abs_deg,loc_acc_x_g,loc_acc_y_g,loc_acc_z_g,"
           "gyro_bias_x_dps,gyro_bias_y_dps,gyro_bias_z_dps";
}

std::string format_replay_row(const ReplaySample& s) {
    const Orientation& o = s.orientation;
    const Vec3& b = s.gyro_bias_dps;
    std::string line = format_fixed(s.time, 6);
    for (const double deg : {o.roll, o.pitch, o.yaw, o.heading_abs}) line += ',' + format_fixed(deg * kRadToDeg, 4);
    for (const double g : {o.loc_acc.x, o.loc_acc.y, o.loc_acc.z}) line += ',' + format_fixed(g, 5);
    for (const double dps : {b.x, b.y, b.z}) line += ',' + format_fixed(dps, 4);
    line += '\n';
    return line;
}

ReplaySummary replay_stream(std::istream& in, std::ostream& out, const ReplayOptions& options) {
    const auto check_output = [&out] {
        if (!out)
            throw ReplayError(std::string("cannot write the output") +
                              (errno ? std::string(": ") + std::strerror(errno) : ""));
    };
    errno = 0;
    out << replay_header() << '\n';
    check_output();
    ReplayPipeline pipeline(options, [&](const ReplaySample& s) {
        out << format_replay_row(s);
        check_output();
    });
    SensorLogReader reader(in);
    LogRow row;
    while (reader.next(row)) pipeline.push(row);
    out.flush();
    check_output();
    if (pipeline.summary().rows == 0) throw ReplayError("no sensor samples");
    return pipeline.summary();
}

}  // namespace rig
