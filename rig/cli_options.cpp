/*
 * Splits the command line into options, values and positional arguments, and turns value text into
 * checked numbers. Callers test done before looking at or taking an argument, and call take_value
 * after take_option, which may have set aside a value found behind an equals sign.
 * take_caller_option builds on both to fill a CallerConfig, and unusable text raises UsageError.
 */
#include "cli_options.h"

#include "csv_io.h"

namespace rig {

// Skips the program name; with argc 0 there is none to skip and the list stays empty.
ArgList::ArgList(int argc, char** argv) : args_(argv + (argc > 0 ? 1 : 0), argv + argc) {}

// A bare "--" and a negative number such as "-5" both count as positional.
bool ArgList::is_option() const { return args_[pos_].size() > 2 && args_[pos_].compare(0, 2, "--") == 0; }

std::string ArgList::take_option() {
    std::string a = args_[pos_++];
    // Only the first equals sign splits: "--name=a=b" gives "--name" and the value "a=b".
    const std::size_t eq = a.find('=');
    has_pending_ = eq != std::string::npos;
    if (has_pending_) {
        pending_value_ = a.substr(eq + 1);
        a.resize(eq);
    }
    return a;
}

// A value set aside by take_option goes first, even an empty one. Otherwise the next argument is
// taken whatever it looks like, so "--gain -1" reads -1.
std::string ArgList::take_value(const std::string& option) {
    if (has_pending_) {
        has_pending_ = false;
        return pending_value_;
    }
    if (done()) throw UsageError(option + " needs a value");
    return args_[pos_++];
}

std::string ArgList::take_positional() { return args_[pos_++]; }

double parse_double_arg(const std::string& option, const std::string& value) {
    double v = 0.0;
    if (!parse_number(value, v)) throw UsageError(option + ": '" + value + "' is not a number");
    return v;
}

long parse_int_arg(const std::string& option, const std::string& value) {
    const double v = parse_double_arg(option, value);
    // The cast drops the fraction, so 2.5 becomes 2, compares unequal and is rejected.
    if (v != static_cast<double>(static_cast<long>(v))) throw UsageError(option + ": '" + value + "' is not a whole number");
    return static_cast<long>(v);
}

Vec3 parse_signs_arg(const std::string& option, const std::string& value) {
    const std::vector<std::string> parts = split_fields(value);
    double s[3];
    bool ok = parts.size() == 3;
    // The loop stops at the first bad part, and s[i] is compared only after it has parsed.
    for (std::size_t i = 0; ok && i < 3; ++i) ok = parse_number(parts[i], s[i]) && (s[i] == 1.0 || s[i] == -1.0);
    if (!ok) throw UsageError(option + ": expected three signs such as 1,-1,-1, got '" + value + "'");
    return {s[0], s[1], s[2]};
}

// On false nothing has been consumed from args, so the caller can still match the name against its
// own options and take the value.
bool take_caller_option(const std::string& option, ArgList& args, CallerConfig& config) {
    if (option == "--mode") {
        config.mode_code = static_cast<std::int32_t>(parse_int_arg(option, args.take_value(option)));
    } else if (option == "--options") {
        const long v = parse_int_arg(option, args.take_value(option));
        if (v < 0) throw UsageError(option + " must not be negative");
        config.calc_options = static_cast<std::uint32_t>(v);
    } else if (option == "--gain") {
        config.comp_gain = parse_double_arg(option, args.take_value(option));
    } else if (option == "--tolerance") {
        config.rate_tolerance_deg = parse_double_arg(option, args.take_value(option));
    } else if (option == "--inclination") {
        config.mag_inclination_deg = parse_double_arg(option, args.take_value(option));
    } else if (option == "--deadband") {
        const double w = parse_double_arg(option, args.take_value(option));
        // One width serves all three axes.
        config.gyro_deadband = {w, w, w};
    } else if (option == "--align") {
        const long n = parse_int_arg(option, args.take_value(option));
        if (n < 0) throw UsageError(option + " must not be negative");
        config.align_samples = static_cast<int>(n);
    } else {
        return false;
    }
    return true;
}

const char* const kCallerOptionsHelp =
    "  --mode CODE        mode_code: 222, 223, 511 or 1023 (default 1023)\n"
    "  --options BITS     calc_options (default 15: heading, tilt, gyroscope, dead band)\n"
    "  --gain K           comp_gain (default 0.05)\n"
    "  --tolerance DEG    rate_tolerance_deg, degrees per sample (default 0.5)\n"
    "  --inclination DEG  mag_inclination_deg (default 64)\n"
    "  --deadband W       gyro_deadband of every axis, units of 0.008 deg per sample (default 0)\n"
    "  --align N          first N samples with gyroscope integration off, taking the\n"
    "                     orientation from gravity and the field (default 10; 0: none)\n";

} // namespace rig
