// orvo_replay: runs a recorded sensor log (CSV) through Orvomath and writes
// the tracked orientation and linear acceleration as CSV.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli_options.h"
#include "csv_io.h"
#include "log_input_options.h"
#include "orvo_project_version.h"
#include "output_file.h"
#include "replay.h"

namespace {

// Command-line front end: reads the options and the two file names, hands them to
// rig::replay_file, and reports the result on standard error. Parsing finishes completely before
// any file is touched, so a usage mistake exits with 2 and creates nothing, while a failed replay
// exits with 1. The summary goes to standard error because standard output may be carrying the
// CSV.
const char* const kUsage =
    "Usage: orvo_replay [options] INPUT.csv OUTPUT.csv\n"
    "INPUT columns: time (s), gyroscope x y z (deg/s, within +-10000), accelerometer\n"
    "x y z (g, within +-100), magnetometer x y z (any unit, within +-1e6). A first line\n"
    "naming the columns (t..., g..., a..., m...) is a header; every other line must be\n"
    "ten numbers, at most 65536 bytes long. Axes as the library expects: x forward,\n"
    "y right, z down, a level device reading (0, 0, -1) g.\n"
    "OUTPUT \"-\" writes to standard output. The output file appears only when the\n"
    "whole log has been read without error (not on an error, SIGINT or SIGTERM);\n"
    "it may not be the input file.\n";

// Kept apart from the usage text because it is printed after the shared input options, as the last
// of this tool's own.
const char* const kTail = "  --quiet            no summary on standard error\n";

// The caller passes the defaults in, so the values shown for the caller options are those in force
// for this command line.
void print_help(std::ostream& out, const rig::CallerConfig& defaults) {
    out << kUsage << rig::kLogInputOptionsHelp << rig::kDefaultsHelp
        << "                     (default here: real, as orvo_stream)\n"
        << kTail << rig::caller_options_help(defaults);
}

}  // namespace

int main(int argc, char** argv) {
    rig::LogInputOptions input_options;
    std::string input, output;
    bool quiet = false;
    try {
        // The starting defaults are worked out from the whole command line before the loop, so
        // options read later change them instead of being overwritten. It sits inside the try so
        // that a usage error here also exits with 2.
        input_options = rig::LogInputOptions(rig::starting_defaults(argc, argv, orvocall::real_sensor_defaults()));
        rig::ArgList args(argc, argv);
        while (!args.done()) {
            // The first plain argument is the input, the second the output, a third is an error;
            // options may stand before, between or after them.
            if (!args.is_option()) {
                if (input.empty())
                    input = args.take_positional();
                else if (output.empty())
                    output = args.take_positional();
                else
                    throw rig::UsageError("unexpected argument '" + args.peek() + "'");
                continue;
            }
            const std::string opt = args.take_option();
            if (opt == "--version") {
                // Joined at compile time, so ORVO_PROJECT_VERSION has to be a string literal.
                std::cout << "orvo_replay " ORVO_PROJECT_VERSION "\n";
                return 0;
            } else if (opt == "--help") {
                // Works the defaults out again instead of using input_options, which options
                // earlier on the line may already have changed.
                print_help(std::cout, rig::starting_defaults(argc, argv, orvocall::real_sensor_defaults()));
                return 0;
            } else if (opt == "--quiet") {
                args.no_value(opt);
                quiet = true;
            } else if (!input_options.take(opt, args)) {
                throw rig::UsageError("unknown option " + opt);
            }
        }
        input_options.finish();
        // Checking the output is enough for both names, since it is filled only once the input is
        // set.
        if (output.empty()) throw rig::UsageError("needs an input and an output file");
    } catch (const rig::UsageError& e) {
        std::cerr << "orvo_replay: " << e.what() << "\n(orvo_replay --help lists the options)\n";
        return 2;
    }

    // Has to come before replay_file creates its partial file; otherwise an early SIGINT or
    // SIGTERM could leave that file behind.
    rig::remove_partial_file_on_signals();
    try {
        // Throws on failure, so the summary below is printed only for a completed replay.
        const rig::ReplaySummary s = rig::replay_file(input, output, input_options.options);
        if (!quiet) {
            // Angles arrive in radians and are converted here; the learned bias is already in
            // deg/s. The strings behind c_str() are temporaries that live until the call returns.
            std::fprintf(stderr,
                         "orvo_replay: %zu rows (%s s to %s s) -> %zu samples -> %s\n"
                         "final roll %.2f, pitch %.2f, yaw %.2f deg; gyroscope bias learned %.3f %.3f %.3f deg/s\n",
                         s.rows, rig::format_bounded(s.first_time, 2).c_str(),
                         rig::format_bounded(s.last_time, 2).c_str(), s.samples, output.c_str(),
                         s.last.roll * rig::kRadToDeg, s.last.pitch * rig::kRadToDeg, s.last.yaw * rig::kRadToDeg,
                         s.gyro_bias_dps.x, s.gyro_bias_dps.y, s.gyro_bias_dps.z);
            // The replacement counts are shown only if at least one gate is above zero, that is,
            // switched on.
            if (input_options.options.caller.conditioning.acc_gate_g > 0.0 ||
                input_options.options.caller.conditioning.acc_angle_gate_deg > 0.0 ||
                input_options.options.caller.conditioning.mag_norm_gate > 0.0 ||
                input_options.options.caller.conditioning.mag_dip_gate_deg > 0.0 ||
                input_options.options.caller.conditioning.mag_rate_gate_dps > 0.0)
                std::fprintf(stderr,
                             "orvo_replay: conditioning replaced %zu accelerometer and %zu magnetometer readings\n",
                             s.acc_replaced, s.mag_replaced);
            if (s.restarts > 0)
                std::fprintf(stderr, "orvo_replay: %zu gaps over 10 s not filled (grid started anew)\n", s.restarts);
        }
    } catch (const std::exception& e) {
        // Any standard exception ends here, so the message reaches the user and the exit code 1
        // tells a failed replay from wrong usage.
        std::cerr << "orvo_replay: error: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
