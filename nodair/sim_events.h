// Handling of every message the simulator delivers.
#ifndef NODAIR_SIM_EVENTS_H
#define NODAIR_SIM_EVENTS_H

#include "sim_connect.h"

// The dispatch handler; size and context are not used.
void __stdcall OnSimMessage(SIMCONNECT_RECV* record, DWORD size, void* context);

#endif
