// Not built yet.
#include "orvomath.h"

extern "C" void ORVO_CALL Mag_Calc(TrackerState*) {}

extern "C" void ORVO_CALL Mz_Calc(TrackerState*) {}
