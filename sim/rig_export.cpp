// rig_export: writes a simulated run's sensor readings, ground truth and
// Orvomath's orientation as CSV, for running other filters on the same data.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli_options.h"
#include "csv_io.h"
#include "output_file.h"
#include "sensor_export.h"
#include "sim_options.h"

namespace {

// The ranges in this text are typed by hand and repeat the limits passed to the parse calls below,
// so a changed limit has to be changed in both places. "setup" has its own entry because
// motion_by_name accepts it although motion_names does not list it.
const char* const kUsage =
    "Usage: rig_export [--motion NAME | --hold YAW,PITCH,ROLL] [--seed N] --out FILE.csv [driver options]\n"
    "Writes one row per sample (125 per second) of a simulated run: driver-derived gyroscope\n"
    "rates (rad/s, nominal zero level, so with the converter's drifting bias), calibrated rates\n"
    "(true zero level), accelerometer (g), magnetometer (uT), true attitude (degrees), true body\n"
    "rate (rad/s) and Orvomath's orientation (degrees).\n"
    "  --motion NAME      standard (default), still, turns, lookup, linear\n"
    "  --hold Y,P,R       instead of a named motion: a still head at this yaw (-360 to 360),\n"
    "                     pitch (-90 to 90) and roll (-180 to 180), degrees\n"
    "  --duration S       length of the --hold run, above 0 and at most 600 s (default 10)\n"
    "  --seed N           seed of noise and drift, 0 to 18446744073709551615 (default 1)\n"
    "  --out FILE         the CSV to write (written whole or not at all)\n"
    "  --log              write the sensor log a logging board would give instead, in\n"
    "                     orvo_replay's input format t,gx,gy,gz,ax,ay,az,mx,my,mz (deg/s,\n"
    "                     g, uT), in the board's own axes; no driver run\n"
    "  --motion setup     also: a rest, then turns through many attitudes (for orvo_setup)\n"
    "A simulated board's faults (default none; they change the readings written and\n"
    "those the driver sees, the gyroscope only in --log):\n"
    "  --sim-rate HZ      samples per second, 10 to 1000 (default 125; --log only)\n"
    "  --sim-gyro-signs S, --sim-acc-signs S, --sim-mag-signs S   axis signs of each\n"
    "                     sensor's own axes against the body's (x forward, y right,\n"
    "                     z down), e.g. 1,-1,-1 for a board with z up\n"
    "  --sim-gyro-bias X,Y,Z   zero-rate bias, deg/s, within +-50\n"
    "  --sim-gyro-noise DPS    white noise per sample, 0 to 10 deg/s\n"
    "  --sim-acc-scale X,Y,Z   scale per axis, 0.5 to 2\n"
    "  --sim-acc-offset X,Y,Z  offset, g, within +-0.5\n"
    "  --sim-hard-iron X,Y,Z   magnetometer offset, uT, within +-1000\n"
    "  --sim-soft-iron A11,A12,A13,A21,...,A33   matrix on the magnetometer's reading\n"
    "                     (row by row, each within +-3) before the hard iron is added\n"
    "  --sim-mag-delay S       the magnetometer reads the field this long ago, 0 to 1 s\n";

// Splits the value at its commas and checks the count before any number is parsed, so a wrong
// count is reported ahead of a bad number. The same min and max apply to each part.
std::vector<double> parse_numbers_arg(const std::string& option, const std::string& value, std::size_t count,
                                      double min, double max) {
    const std::vector<std::string> parts = rig::split_fields(value);
    if (parts.size() != count)
        throw rig::UsageError(option + ": expected " + std::to_string(count) + " numbers separated by commas, got " +
                              rig::quote_field(value));
    std::vector<double> v;
    for (const std::string& p : parts) v.push_back(rig::parse_double_arg(option, p, min, max));
    return v;
}

// Indexing 0 to 2 is in bounds because parse_numbers_arg throws unless it has exactly three parts.
rig::Vec3 parse_vec3_arg(const std::string& option, const std::string& value, double min, double max) {
    const std::vector<double> v = parse_numbers_arg(option, value, 3, min, max);
    return {v[0], v[1], v[2]};
}

// One of the --sim-* options into `f` or `sensors`; false if it is none.
bool take_fault_option(const std::string& opt, rig::ArgList& args, rig::SensorConfig& sensors) {
    rig::SensorFaults& f = sensors.faults;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Options without the prefix return false with their value not yet taken from args.
    if (opt.rfind("--sim-", 0) != 0) return false;
    // The value is taken before the name is recognised, which lets the chain below only assign. A
    // misspelt --sim- name therefore ends in the throw at the bottom, not in a false return.
    const std::string value = args.take_value(opt);
    if (opt == "--sim-rate") {
        sensors.sample_rate_hz = rig::parse_double_arg(opt, value, 10.0, 1000.0);
    } else if (opt == "--sim-gyro-signs") {
        f.gyro_signs = rig::parse_signs_arg(opt, value);
    } else if (opt == "--sim-acc-signs") {
        f.acc_signs = rig::parse_signs_arg(opt, value);
    } else if (opt == "--sim-mag-signs") {
        f.mag_signs = rig::parse_signs_arg(opt, value);
    } else if (opt == "--sim-gyro-bias") {
        f.gyro_bias_dps = parse_vec3_arg(opt, value, -50.0, 50.0);
    } else if (opt == "--sim-gyro-noise") {
        f.gyro_noise_dps = rig::parse_double_arg(opt, value, 0.0, 10.0);
    } else if (opt == "--sim-acc-scale") {
        f.acc_scale = parse_vec3_arg(opt, value, 0.5, 2.0);
    } else if (opt == "--sim-acc-offset") {
        f.acc_offset_g = parse_vec3_arg(opt, value, -0.5, 0.5);
    } else if (opt == "--sim-hard-iron") {
        f.hard_iron = parse_vec3_arg(opt, value, -1000.0, 1000.0);
    } else if (opt == "--sim-soft-iron") {
        const std::vector<double> v = parse_numbers_arg(opt, value, 9, -3.0, 3.0);
        // The nine numbers arrive row by row: index 5, the sixth number, goes to row 5 / 3 = 1 and
        // column 5 % 3 = 2, which the usage text calls A23.
        for (int i = 0; i < 9; ++i) f.soft_iron.m[i / 3][i % 3] = v[static_cast<std::size_t>(i)];
    } else if (opt == "--sim-mag-delay") {
        f.mag_delay_s = rig::parse_double_arg(opt, value, 0.0, 1.0);
    } else {
        throw rig::UsageError("unknown option " + opt);
    }
    return true;
}

// Longest --hold run: 75,001 samples.
constexpr double kMaxHoldSeconds = 600.0;

// Returns degrees in a Vec3 used as a plain triple: x is yaw, y is pitch and z is roll. main
// relies on this order when it builds the keyframe.
rig::Vec3 parse_attitude_arg(const std::string& option, const std::string& value) {
    const std::vector<std::string> parts = rig::split_fields(value);
    if (parts.size() != 3)
        throw rig::UsageError(option + ": expected yaw,pitch,roll in degrees, got " + rig::quote_field(value));
    const double limit[3] = {360.0, 90.0, 180.0};
    const char* const name[3] = {" yaw", " pitch", " roll"};
    double v[3];
    // The angle's name is appended to the option, so the second number of --hold is parsed as
    // "--hold pitch" with limits -90 to 90, and a message can point at the angle concerned.
    for (int i = 0; i < 3; ++i) v[i] = rig::parse_double_arg(option + name[i], parts[i], -limit[i], limit[i]);
    return {v[0], v[1], v[2]};
}

}  // namespace

// Works in three stages: read the options, build the motion, then export to the file. Exit code 2
// stands for a bad command line, including an unknown motion name, and 1 for an exception during
// the export; 0 means the file was committed.
int main(int argc, char** argv) {
    std::string motion_name = "standard";
    std::optional<rig::Vec3> hold;
    double duration = 10.0;
    std::uint64_t seed = 1;
    std::string out_path;
    bool log = false;
    rig::SensorConfig sensors;
    rig::CallerOptions caller_options;
    try {
        // The lambda handles this program's own options and passes the rest to take_fault_option,
        // whose false tells the parser that the option is not one of these. It writes straight
        // into the locals above, so an option that is not given leaves its default there.
        const std::optional<int> done =
            rig::parse_sim_options(argc, argv, "rig_export", kUsage, caller_options,
                                   [&](const std::string& opt, rig::ArgList& args) {
                                       if (opt == "--motion") {
                                           motion_name = args.take_value(opt);
                                       } else if (opt == "--hold") {
                                           hold = parse_attitude_arg(opt, args.take_value(opt));
                                       } else if (opt == "--duration") {
                                           duration =
                                               rig::parse_positive_arg(opt, args.take_value(opt), 0.0, kMaxHoldSeconds);
                                       } else if (opt == "--seed") {
                                           seed = rig::parse_uint64_arg(opt, args.take_value(opt));
                                       } else if (opt == "--out") {
                                           out_path = args.take_value(opt);
                                       } else if (opt == "--log") {
                                           args.no_value(opt);
                                           log = true;
                                       } else {
                                           return take_fault_option(opt, args, sensors);
                                       }
                                       return true;
                                   });
        // A value here is an exit code that ends the program before the checks below, so --out is
        // not demanded in that case.
        if (done) return *done;
        // Checked only after all options are read, so --log may come before or after --sim-rate.
        // Giving --sim-rate 125 without --log passes, since only a differing rate is refused.
        if (!log && sensors.sample_rate_hz != 125.0)
            throw rig::UsageError("--sim-rate needs --log: the driver runs at 125 samples per second");
        if (out_path.empty()) throw rig::UsageError("--out FILE is required");
    } catch (const rig::UsageError& e) {
        std::cerr << "rig_export: " << e.what() << "\n(rig_export --help lists the options)\n";
        return 2;
    }
    const rig::CallerConfig& caller = caller_options.config;

    // MotionScript has no default constructor, so the optional holds the place until one of the
    // two branches fills it. Past this block it is always set, which the dereferences below depend
    // on.
    std::optional<rig::MotionScript> motion;
    // --hold wins over --motion: the motion name is then not even looked up, so an unknown one
    // goes unnoticed.
    if (hold) {
        const rig::Keyframe k = rig::key_deg(0.0, hold->x, hold->y, hold->z);
        // Two keyframes with the same attitude make a still head from 0 to duration. The second
        // reuses k.att, which is already in radians. The duration must be above 0, because
        // MotionScript throws unless keyframe times rise.
        motion.emplace("hold", std::vector<rig::Keyframe>{k, {duration, k.att}});
    } else {
        // The name is looked up here and not while parsing, so this branch prints its own message
        // and returns 2 itself.
        motion = rig::motion_by_name(motion_name);
        if (!motion) {
            std::cerr << "rig_export: unknown motion '" << motion_name << "'\n";
            return 2;
        }
    }

    // Comes before the output file is created, so that the set-up is in place for the whole time a
    // partial file could exist.
    rig::remove_partial_file_on_signals();
    try {
        rig::AtomicOutputFile out(out_path);
        if (log) {
            const std::size_t rows = rig::export_log(*motion, sensors, seed, out.stream());
            // Reached only if the export did not throw; an exception skips the commit and goes to
            // the handler below. The success line follows the commit, so it is not printed for a
            // file that failed to commit.
            out.commit();
            // std::uint64_t may be unsigned long on some platforms, so the seed is cast to match
            // %llu.
            std::printf("wrote %s: motion %s, seed %llu, %zu rows at %g per second\n", out_path.c_str(),
                        motion->name().c_str(), static_cast<unsigned long long>(seed), rows, sensors.sample_rate_hz);
            return 0;
        }
        // Unlike the log branch, this one also takes the caller's driver settings, and it returns
        // the error statistics that are printed below.
        const rig::AttitudeErrorReport r = rig::export_run(*motion, sensors, caller, seed, out.stream());
        out.commit();
        // The report is in radians and the line in degrees: an RMS of 0.01 rad prints as 0.573.
        std::printf(
            "wrote %s: motion %s, seed %llu, %zu samples; Orvomath RMS error yaw %.3f pitch %.3f "
            "roll %.3f deg\n",
            out_path.c_str(), motion->name().c_str(), static_cast<unsigned long long>(seed), r.samples,
            r.yaw.rms * rig::kRadToDeg, r.pitch.rms * rig::kRadToDeg, r.roll.rms * rig::kRadToDeg);
        // Only this path prints the driver settings, as the --log path has returned by now and
        // does not use them.
        std::printf(
            "driver: mode %d, calc_options %u, comp_gain %g, rate_tolerance_deg %g, mag_inclination_deg %g, "
            "gyro_deadband %g, %d alignment samples\n",
            caller.mode_code, caller.calc_options, caller.comp_gain, caller.rate_tolerance_deg,
            caller.mag_inclination_deg, caller.gyro_deadband[0], caller.align_samples);
    } catch (const std::exception& e) {
        std::cerr << "rig_export: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
