// Nodair's command-line options.
#ifndef NODAIR_OPTIONS_H
#define NODAIR_OPTIONS_H

#include <string>
#include <vector>

// One entry per /keyCenter: option, in command-line order.
extern std::vector<std::string> recenterKeys;
// Cleared by /noConsole.
extern bool consoleWanted;

// Reads the process's own command line into the two results above.
void ParseOptions();

#endif
