// Not built yet.
#include "orvomath.h"

extern "C" void ORVO_CALL Comp_Calc(TrackerState*) {}
