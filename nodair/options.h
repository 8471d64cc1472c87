// Nodair's command-line options.
#ifndef NODAIR_OPTIONS_H
#define NODAIR_OPTIONS_H

#include "nodair_state.h"

// Reads the process's own command line into state.recenterKeys,
// state.consoleWanted and state.infoRequest.
void ParseOptions(NodairState& state);

// Shows the text of state.infoRequest (the usage or the version): on the
// console of the command prompt Nodair was started from, or a console of
// its own, unless /noConsole; always on the debugger output.
void ShowRequestedInfo(const NodairState& state);

#endif
