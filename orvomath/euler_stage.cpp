// Not built yet.
#include "orvomath.h"

extern "C" void ORVO_CALL Euler_Conv(TrackerState*) {}
