// Command-line parsing shared by the rig's programs.
#ifndef RIG_CLI_OPTIONS_H
#define RIG_CLI_OPTIONS_H

#include <stdexcept>
#include <string>
#include <vector>

#include "orvo_caller.h"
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

private:
    std::vector<std::string> args_;
    std::size_t pos_ = 0;
    std::string pending_value_;
    bool has_pending_ = false;
};

double parse_double_arg(const std::string& option, const std::string& value);
long parse_int_arg(const std::string& option, const std::string& value);
// "1,-1,-1" (also "+1,-1,-1").
Vec3 parse_signs_arg(const std::string& option, const std::string& value);

// Handles the options that configure the driver's record; false if the
// option is not one of them.
bool take_caller_option(const std::string& option, ArgList& args, CallerConfig& config);

// Help text for those options.
extern const char* const kCallerOptionsHelp;

} // namespace rig

#endif
