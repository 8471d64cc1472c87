// Delivery and handling of every message the simulator sends.
#ifndef NODAIR_SIM_EVENTS_H
#define NODAIR_SIM_EVENTS_H

#include "nodair_state.h"
#include "sim_connect.h"

// One SimConnect_CallDispatch: each pending message is handled on this
// thread before it returns. Returns the call's result.
HRESULT DispatchMessages(NodairState& state);

#endif
