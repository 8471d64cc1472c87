// The option loop of the simulator programs (rig_run, rig_export).
#ifndef RIG_SIM_OPTIONS_H
#define RIG_SIM_OPTIONS_H

#include <functional>
#include <optional>
#include <string>

#include "cli_options.h"

namespace rig {

// Takes one of the program's own options; false when `opt` is not one.
using OwnOptionTaker = std::function<bool(const std::string& opt, ArgList& args)>;

// Walks argv: --version and --help (usage, then the caller options, which
// start from the exact defaults unless --defaults says otherwise), then the
// program's own options, then the caller options; checks them together.
// Returns the exit code when the program has nothing more to do (0 after
// --version or --help), or nothing to go on. Throws UsageError.
std::optional<int> parse_sim_options(int argc, char** argv, const char* program, const char* usage,
                                     CallerOptions& caller, const OwnOptionTaker& take_own);

}  // namespace rig

#endif
