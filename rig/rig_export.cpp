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

namespace {

// The ranges quoted here are set again in parse_attitude_arg and kMaxHoldSeconds; change them
// together.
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
    "  --out FILE         the CSV to write (written whole or not at all)\n";

// Longest --hold run: 75,001 samples.
constexpr double kMaxHoldSeconds = 600.0;

// Returns yaw, pitch and roll in degrees as x, y and z, so "30,-10,5" becomes {30, -10, 5}. Any
// count of parts other than three is a usage error.
rig::Vec3 parse_attitude_arg(const std::string& option, const std::string& value) {
    const std::vector<std::string> parts = rig::split_fields(value);
    if (parts.size() != 3)
        throw rig::UsageError(option + ": expected yaw,pitch,roll in degrees, got " + rig::quote_field(value));
    const double limit[3] = {360.0, 90.0, 180.0};
    const char* const name[3] = {" yaw", " pitch", " roll"};
    double v[3];
    // Each range is symmetric about zero. The part's name is joined to the option, so a pitch of
    // 95 is reported against "--hold pitch".
    for (int i = 0; i < 3; ++i) v[i] = rig::parse_double_arg(option + name[i], parts[i], -limit[i], limit[i]);
    return {v[0], v[1], v[2]};
}

}  // namespace

// Exit status is 0 on success or help, 2 for a bad command line or an unknown motion, and 1 when
// the run or its output fails.
int main(int argc, char** argv) {
    std::string motion_name = "standard";
    std::optional<rig::Vec3> hold;
    double duration = 10.0;
    std::uint64_t seed = 1;
    std::string out_path;
    rig::CallerOptions caller_options;
    try {
        // The whole command line is looked at once for the starting defaults, before the loop; the
        // options taken there then change single settings on top of them.
        caller_options = rig::CallerOptions(rig::starting_defaults(argc, argv, orvocall::exact_defaults()));
        rig::ArgList args(argc, argv);
        while (!args.done()) {
            if (!args.is_option()) throw rig::UsageError("unexpected argument '" + args.peek() + "'");
            const std::string opt = args.take_option();
            if (opt == "--help") {
                // Help is printed as soon as it is reached, so it works without --out, but a bad
                // option before it is still reported as an error.
                std::cout << kUsage << rig::kDefaultsHelp << "                     (default here: exact)\n"
                          << rig::caller_options_help();
                return 0;
            } else if (opt == "--motion") {
                motion_name = args.take_value(opt);
            } else if (opt == "--hold") {
                hold = parse_attitude_arg(opt, args.take_value(opt));
            } else if (opt == "--duration") {
                duration = rig::parse_positive_arg(opt, args.take_value(opt), 0.0, kMaxHoldSeconds);
            } else if (opt == "--seed") {
                seed = rig::parse_uint64_arg(opt, args.take_value(opt));
            } else if (opt == "--out") {
                // Only stores the name. The file is not created until the options and the motion
                // have been accepted, so a mistyped command leaves no file behind.
                out_path = args.take_value(opt);
            } else if (!caller_options.take(opt, args)) {
                throw rig::UsageError("unknown option " + opt);
            }
        }
        // Checked after the loop, so the final settings are judged whatever order the options came
        // in.
        caller_options.check();
        if (out_path.empty()) throw rig::UsageError("--out FILE is required");
    } catch (const rig::UsageError& e) {
        std::cerr << "rig_export: " << e.what() << "\n(rig_export --help lists the options)\n";
        return 2;
    }
    const rig::CallerConfig& caller = caller_options.config;

    std::optional<rig::MotionScript> motion;
    // --hold wins over --motion wherever the two stand, and the motion's name is then not looked
    // up. --duration is used in this branch alone.
    if (hold) {
        // Two keyframes with the same attitude make a still head: "--hold 30,0,0 --duration 5"
        // gives yaw 30 at 0 s and again at 5 s.
        const rig::Keyframe k = rig::key_deg(0.0, hold->x, hold->y, hold->z);
        motion.emplace("hold", std::vector<rig::Keyframe>{k, {duration, k.att}});
    } else {
        motion = rig::motion_by_name(motion_name);
        if (!motion) {
            std::cerr << "rig_export: unknown motion '" << motion_name << "'\n";
            return 2;
        }
    }

    // Installed before the output is opened, so an interrupted run has its partial file removed
    // from the start.
    rig::remove_partial_file_on_signals();
    try {
        rig::AtomicOutputFile out(out_path);
        const rig::SensorConfig sensors;
        const rig::AttitudeErrorReport r = rig::export_run(*motion, sensors, caller, seed, out.stream());
        // Committed before anything is printed, so "wrote" is reported only once the file has its
        // final name.
        out.commit();
        // The errors are held in radians and shown in degrees. The seed is cast because the type
        // behind uint64_t differs between platforms, while %llu needs unsigned long long.
        std::printf(
            "wrote %s: motion %s, seed %llu, %zu samples; Orvomath RMS error yaw %.3f pitch %.3f "
            "roll %.3f deg\n",
            out_path.c_str(), motion->name().c_str(), static_cast<unsigned long long>(seed), r.samples,
            r.yaw.rms * rig::kRadToDeg, r.pitch.rms * rig::kRadToDeg, r.roll.rms * rig::kRadToDeg);
        // Records the settings the run really used, defaults included. Of the deadband, just the
        // first element is shown.
        std::printf(
            "driver: mode %d, calc_options %u, comp_gain %g, rate_tolerance_deg %g, mag_inclination_deg %g, "
            "gyro_deadband %g, %d alignment samples\n",
            caller.mode_code, caller.calc_options, caller.comp_gain, caller.rate_tolerance_deg,
            caller.mag_inclination_deg, caller.gyro_deadband[0], caller.align_samples);
    } catch (const std::exception& e) {
        // Leaving the try block has already destroyed the output object, so an uncommitted partial
        // file is gone by the time the message appears.
        std::cerr << "rig_export: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
