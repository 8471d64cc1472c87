// Not built yet.
#include "orvomath.h"

extern "C" void ORVO_CALL Handle_Calc(TrackerState*) {}
