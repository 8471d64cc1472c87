/*
 * Collects the options for reading a log and hands any name it does not know to the caller
 * options. finish() must run after the last take(), since it settles the signs and copies the
 * checked caller config into options.
 */
#include "log_input_options.h"

namespace rig {

bool LogInputOptions::take(const std::string& option, ArgList& args) {
    if (option == "--rate") {
        options.rate_hz = parse_double_arg(option, args.take_value(option), kMinLogRate, kMaxLogRate);
    } else if (option == "--max-gap") {
        options.max_gap_s = parse_positive_arg(option, args.take_value(option), 0.0, kMaxGapLimit);
    } else if (option == "--signs") {
        // Kept apart from the per-sensor signs, so the order on the command line does not matter.
        // "--gyro-signs 1,1,1 --signs 1,-1,-1" leaves the gyroscope at 1,1,1 and gives the other
        // two 1,-1,-1.
        all_ = parse_signs_arg(option, args.take_value(option));
    } else if (option == "--gyro-signs") {
        options.gyro_signs = parse_signs_arg(option, args.take_value(option));
        gyro_set_ = true;
    } else if (option == "--acc-signs") {
        options.acc_signs = parse_signs_arg(option, args.take_value(option));
        acc_set_ = true;
    } else if (option == "--mag-signs") {
        options.mag_signs = parse_signs_arg(option, args.take_value(option));
        mag_set_ = true;
    } else {
        return caller_.take(option, args);
    }
    return true;
}

void LogInputOptions::finish() {
    if (!gyro_set_) options.gyro_signs = all_;
    if (!acc_set_) options.acc_signs = all_;
    if (!mag_set_) options.mag_signs = all_;
    // Throws for a mode that is not allowed, before the config is copied.
    caller_.check();
    options.caller = caller_.config;
}

const char* const kLogInputOptionsHelp =
    "  --rate HZ          the log's sample rate, 1 to 10000; row i is then taken at i/HZ s\n"
    "                     (default: the time column)\n"
    "  --max-gap S        longest interval between rows, above 0 and at most 86400 s\n"
    "                     (default 1); a gap over 10 s is not filled: the 125 Hz grid\n"
    "                     starts anew at the row after it (at most 1250 samples per gap)\n"
    "  --signs SX,SY,SZ   axis signs for all three sensors, e.g. 1,-1,-1 for a log\n"
    "                     with z up (a half turn about x: the frame stays right-handed)\n"
    "  --gyro-signs S, --acc-signs S, --mag-signs S   per sensor, after --signs\n";

}  // namespace rig
