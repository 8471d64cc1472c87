/*
 * Runs a sensor log through the tracker and writes one CSV line per sample. Rows are read one at a
 * time, given their axis signs and pushed into LogTiming, whose callback steps the caller, writes
 * the line and updates the summary. Rows and samples are counted apart, since the timing stage
 * decides when a sample is due. The file version adds opening, committing and the wording of
 * errors.
 */
#include "replay.h"

#include <fstream>
#include <iostream>

#include "csv_io.h"

namespace rig {

namespace {

Vec3 with_signs(const Vec3& v, const Vec3& s) { return {v.x * s.x, v.y * s.y, v.z * s.z}; }

// The order and units here must match the columns of replay_header; angles come in as radians and
// leave as degrees.
void write_row(std::ostream& out, double time, const Orientation& o, const Vec3& bias) {
    out << format_fixed(time, 6) << ',' << format_fixed(o.roll * kRadToDeg, 4) << ','
        << format_fixed(o.pitch * kRadToDeg, 4) << ',' << format_fixed(o.yaw * kRadToDeg, 4) << ','
        << format_fixed(o.heading_abs * kRadToDeg, 4) << ',' << format_fixed(o.loc_acc.x, 5) << ','
        << format_fixed(o.loc_acc.y, 5) << ',' << format_fixed(o.loc_acc.z, 5) << ','
        << format_fixed(bias.x, 4) << ',' << format_fixed(bias.y, 4) << ',' << format_fixed(bias.z, 4) << '\n';
}

} // namespace

std::string replay_header() {
    return "time_s,roll_deg,pitch_deg,yaw_deg,heading_abs_deg,loc_acc_x_g,loc_acc_y_g,loc_acc_z_g,"
           "gyro_bias_x_dps,gyro_bias_y_dps,gyro_bias_z_dps";
}

ReplaySummary replay_stream(std::istream& in, std::ostream& out, const ReplayOptions& options) {
    OrvoCaller caller(options.caller);
    ReplaySummary summary;
    out << replay_header() << '\n';
    LogTiming timing(options.timing, options.rate_hz, [&](const TimedSample& s) {
        const Orientation o = caller.step_rates(s.gyro_dps, s.acc_g, s.mag, s.period_scale);
        // The bias is the opposite of its correction: a correction of -0.5 deg/s is reported as a
        // bias of 0.5.
        const Vec3 bias = -1.0 * caller.bias_correction_dps();
        write_row(out, s.time, o, bias);
        // Relies on the count being raised last: it is still 0 during the first callback.
        if (summary.samples == 0) summary.first_time = s.time;
        summary.last_time = s.time;
        summary.last = o;
        summary.gyro_bias_dps = bias;
        ++summary.samples;
    });
    SensorLogReader reader(in);
    LogRow row;
    while (reader.next(row)) {
        row.gyro_dps = with_signs(row.gyro_dps, options.gyro_signs);
        row.acc_g = with_signs(row.acc_g, options.acc_signs);
        row.mag = with_signs(row.mag, options.mag_signs);
        timing.push(row);
    }
    summary.rows = timing.rows();
    // By now the header has been written to the output; replay_file drops it with the uncommitted
    // file.
    if (summary.rows == 0) throw ReplayError("no sensor samples");
    return summary;
}

ReplaySummary replay_file(const std::string& input_path, const std::string& output_path,
                          const ReplayOptions& options) {
    std::ifstream in(input_path, std::ios::binary);
    // Thrown outside the try, so the handlers below do not put the path in front a second time.
    if (!in) throw ReplayError("cannot open " + input_path);
    try {
        if (output_path == "-") return replay_stream(in, std::cout, options);
        AtomicOutputFile out(output_path);
        const ReplaySummary summary = replay_stream(in, out.stream(), options);
        out.commit();
        return summary;
    } catch (const CsvError& e) {
        throw ReplayError(input_path + " " + e.what());
    } catch (const ReplayError& e) {
        throw ReplayError(input_path + ": " + e.what());
    } catch (const std::runtime_error& e) {
        // ReplayError derives from this type, so its handler has to come first. Output file errors
        // land here and name their own path.
        throw ReplayError(e.what());
    }
}

} // namespace rig
