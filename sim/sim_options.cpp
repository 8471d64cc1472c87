/*
 * Parses the command line of a simulator program, offering each option first to the program and
 * then to the driver options.
 */
#include "sim_options.h"

#include <iostream>

#include "orvo_project_version.h"

namespace rig {

std::optional<int> parse_sim_options(int argc, char** argv, const char* program, const char* usage,
                                     CallerOptions& caller, const OwnOptionTaker& take_own) {
    // The starting defaults are taken from the whole argv before the loop, so options given singly
    // are applied on top of them.
    caller = CallerOptions(starting_defaults(argc, argv, orvocall::exact_defaults()));
    ArgList args(argc, argv);
    while (!args.done()) {
        if (!args.is_option()) throw UsageError("unexpected argument '" + args.peek() + "'");
        const std::string opt = args.take_option();
        if (opt == "--version") {
            std::cout << program << " " ORVO_PROJECT_VERSION "\n";
            return 0;
        } else if (opt == "--help") {
            std::cout << usage << kDefaultsHelp << "                     (default here: exact)\n"
                      << caller_options_help(starting_defaults(argc, argv, orvocall::exact_defaults()));
            return 0;
        } else if (!take_own(opt, args) && !caller.take(opt, args)) {
            throw UsageError("unknown option " + opt);
        }
    }
    // Waits until the loop has ended, when the values of all options are known.
    caller.check();
    return std::nullopt;
}

}  // namespace rig
