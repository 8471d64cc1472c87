// The command-line rules of Nodair as a function of the argument list, free
// of any Windows call so that they can be checked on every platform.
#ifndef NODAIR_OPTION_RULES_H
#define NODAIR_OPTION_RULES_H

#include <string>
#include <vector>

// Examines arguments 1 .. argc-1 (argument 0, the program path, is skipped):
// every "/keyCenter:<key>" appends its key definition to keys, "/noConsole"
// clears console; anything else is ignored.
void ApplyOptionArguments(int argc, const wchar_t* const* argv, std::vector<std::string>& keys, bool& console);

// A text asked for instead of tracking: "/?" the usage, "/version" (ASCII
// letters in any case) the version; the first of them on the command line
// wins. Arguments are examined as above.
enum class InfoRequest { none, usage, version };
InfoRequest RequestedInfo(int argc, const wchar_t* const* argv);

#endif
