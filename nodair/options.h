// Nodair's command-line options.
#ifndef NODAIR_OPTIONS_H
#define NODAIR_OPTIONS_H

#include "nodair_state.h"

// Reads the process's own command line into state.recenterKeys and
// state.consoleWanted.
void ParseOptions(NodairState& state);

#endif
