// Nodair's main line: connection, tracking loop and shutdown.
#ifndef NODAIR_MAIN_LINE_H
#define NODAIR_MAIN_LINE_H

#include "nodair_state.h"

// Returns once state.simHandle holds an open connection, retrying every 10 s.
void OpenSimConnection(NodairState& state);
// Runs until the simulator quits, or until every dispatch of the last 10 s
// has failed.
void RunTrackingLoop(NodairState& state);
// Destroys the headset, then closes the connection.
void ShutDown(NodairState& state);

#endif
