// Command-line parsing shared by the rig's programs: the argument walker,
// range-checked numbers, and the options that configure the driver's record.
#ifndef RIG_CLI_OPTIONS_H
#define RIG_CLI_OPTIONS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "caller_names.h"
#include "rotation.h"

namespace rig {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Walks argv; "--name value" and "--name=value" both work.
class ArgList {
public:
    ArgList(int argc, char** argv);
    bool done() const { return pos_ >= args_.size(); }
    // The next argument as it stands.
    const std::string& peek() const { return args_[pos_]; }
    bool is_option() const;
    // Consumes an option and returns its name ("--rate").
    std::string take_option();
    // The value of the option just taken.
    std::string take_value(const std::string& option);
    std::string take_positional();
    // A flag given as "--flag=value" is a mistake.
    void no_value(const std::string& option);

private:
    std::vector<std::string> args_;
    std::size_t pos_ = 0;
    std::string pending_value_;
    bool has_pending_ = false;
};

// A finite number within [min, max], or UsageError naming the option and the range.
double parse_double_arg(const std::string& option, const std::string& value, double min, double max);
// The same, but the number must lie above min (min < value <= max).
double parse_positive_arg(const std::string& option, const std::string& value, double min, double max);
// A whole number written in decimal digits within [min, max]; never
// converted from a double, so no value can wrap.
long long parse_int_arg(const std::string& option, const std::string& value, long long min, long long max);
std::uint64_t parse_uint64_arg(const std::string& option, const std::string& value);
// "1,-1,-1" (also "+1,-1,-1").
Vec3 parse_signs_arg(const std::string& option, const std::string& value);

// The four mode codes the library defines.
bool is_defined_mode(long long mode);

// The driver options: --any-mode and every setting of the caller core's
// table (--mode, --options, --gain, ..., --timing, the conditioning).
// take() consumes one; check() then tests what only all of them together
// decide (a mode outside the four needs --any-mode).
class CallerOptions {
public:
    explicit CallerOptions(const CallerConfig& start = CallerConfig{}) : config(start) {}
    bool take(const std::string& option, ArgList& args);
    void check() const;
    CallerConfig config;

private:
    bool any_mode_ = false;
};

// "--defaults exact|real": the settings the other caller options start
// from. The last one in argv, or `fallback`; throws UsageError for another
// word. (CallerOptions::take accepts the option and leaves it to this.)
CallerConfig starting_defaults(int argc, char** argv, const CallerConfig& fallback);
extern const char* const kDefaultsHelp;

// Help text for those options, from the caller core's table, with the
// values of `defaults`.
std::string caller_options_help(const CallerConfig& defaults);

}  // namespace rig

#endif
