// orvo_replay: runs a recorded sensor log (CSV) through Orvomath and writes
// the tracked orientation and linear acceleration as CSV.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli_options.h"
#include "replay.h"

namespace {

// Printed directly before kCallerOptionsHelp, so it has to end with a line end.
const char* const kUsage =
    "Usage: orvo_replay [options] INPUT.csv OUTPUT.csv\n"
    "INPUT columns: time (s), gyroscope x y z (deg/s), accelerometer x y z (g),\n"
    "magnetometer x y z (any unit); a header line is skipped. Axes as the library\n"
    "expects: x forward, y right, z down, a level device reading (0, 0, -1) g.\n"
    "OUTPUT \"-\" writes to standard output. The output file appears only when the\n"
    "whole log has been read without error.\n"
    "  --rate HZ          the log's sample rate; row i is then taken at i/HZ s\n"
    "                     (default: the time column)\n"
    "  --timing MODE      resample (default): onto the library's 125 samples per second,\n"
    "                     the gyroscope integrated exactly over each interval;\n"
    "                     scale: one library call per row, increments scaled to the\n"
    "                     row's interval\n"
    "  --signs SX,SY,SZ   axis signs for all three sensors, e.g. 1,-1,-1 for a log\n"
    "                     with z up (a half turn about x: the frame stays right-handed)\n"
    "  --gyro-signs S, --acc-signs S, --mag-signs S   per sensor, after --signs\n"
    "  --quiet            no summary on standard error\n";

} // namespace

// Exit codes: 0 for success or --help, 2 for a wrong command line, 1 for a failure during the
// replay. The command line is read to its end before replay_file() is called, so a usage error
// leaves an existing output as it was.
int main(int argc, char** argv) {
    rig::ReplayOptions options;
    std::string input, output;
    bool quiet = false;
    try {
        rig::ArgList args(argc, argv);
        // The value of --signs waits here until the options are read, and the flags record which
        // sensors got their own. This makes the order irrelevant: "--gyro-signs 1,1,1 --signs
        // 1,-1,-1" keeps 1,1,1 for the gyroscope and gives 1,-1,-1 to the other two.
        rig::Vec3 all{1, 1, 1};
        bool gyro_set = false, acc_set = false, mag_set = false;
        while (!args.done()) {
            if (!args.is_option()) {
                // An empty string marks a name not given yet, so the first free argument becomes
                // the input, the second the output, and a third is an error.
                if (input.empty())
                    input = args.take_positional();
                else if (output.empty())
                    output = args.take_positional();
                else
                    throw rig::UsageError("unexpected argument '" + args.peek() + "'");
                continue;
            }
            const std::string opt = args.take_option();
            // Help ends the program where it is met: later arguments are not looked at and the
            // file names may be missing.
            if (opt == "--help") {
                std::cout << kUsage << rig::kCallerOptionsHelp;
                return 0;
            } else if (opt == "--rate") {
                options.rate_hz = rig::parse_double_arg(opt, args.take_value(opt));
                // Written as a negation so that NaN is refused too. For LogTiming a rate of 0
                // stands for the time column, which is chosen here by leaving the option out.
                if (!(options.rate_hz > 0.0)) throw rig::UsageError("--rate must be above 0");
            } else if (opt == "--timing") {
                const std::string v = args.take_value(opt);
                if (v == "resample")
                    options.timing = rig::Timing::resample;
                else if (v == "scale")
                    options.timing = rig::Timing::scale;
                else
                    throw rig::UsageError("--timing: expected resample or scale, got '" + v + "'");
            } else if (opt == "--signs") {
                all = rig::parse_signs_arg(opt, args.take_value(opt));
            } else if (opt == "--gyro-signs") {
                options.gyro_signs = rig::parse_signs_arg(opt, args.take_value(opt));
                gyro_set = true;
            } else if (opt == "--acc-signs") {
                options.acc_signs = rig::parse_signs_arg(opt, args.take_value(opt));
                acc_set = true;
            } else if (opt == "--mag-signs") {
                options.mag_signs = rig::parse_signs_arg(opt, args.take_value(opt));
                mag_set = true;
            } else if (opt == "--quiet") {
                // The last branch offers the option to the shared tracker settings.
                // take_caller_option() has to stay at the end of the chain, since a false from it
                // is what makes an option unknown.
                quiet = true;
            } else if (!rig::take_caller_option(opt, args, options.caller)) {
                throw rig::UsageError("unknown option " + opt);
            }
        }
        // Runs after the loop, when it is known which sensors were set on their own. Without
        // --signs, all is 1,1,1 and leaves the axes as logged.
        if (!gyro_set) options.gyro_signs = all;
        if (!acc_set) options.acc_signs = all;
        if (!mag_set) options.mag_signs = all;
        // The output is filled only after the input, so this one test covers both names.
        if (output.empty()) throw rig::UsageError("needs an input and an output file");
    } catch (const rig::UsageError& e) {
        // Goes to standard error, so a script that captures standard output does not take the help
        // for data.
        std::cerr << "orvo_replay: " << e.what() << "\n" << kUsage << rig::kCallerOptionsHelp;
        return 2;
    }

    try {
        const rig::ReplaySummary s = rig::replay_file(input, output, options);
        if (!quiet) {
            // Standard error again, because with "-" as output the CSV itself is on standard
            // output. The angles are kept in radians and turned into degrees just for this text.
            std::fprintf(stderr,
                         "orvo_replay: %zu rows (%.2f s to %.2f s) -> %zu samples -> %s\n"
                         "final roll %.2f, pitch %.2f, yaw %.2f deg; gyroscope bias learned %.3f %.3f %.3f deg/s\n",
                         s.rows, s.first_time, s.last_time, s.samples, output.c_str(), s.last.roll * rig::kRadToDeg,
                         s.last.pitch * rig::kRadToDeg, s.last.yaw * rig::kRadToDeg, s.gyro_bias_dps.x,
                         s.gyro_bias_dps.y, s.gyro_bias_dps.z);
        }
    } catch (const std::exception& e) {
        // The text of a CsvError already begins with "line N: ", so the place in the log shows
        // without further work here.
        std::cerr << "orvo_replay: error: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
