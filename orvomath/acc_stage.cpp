// Not built yet.
#include "orvomath.h"

extern "C" void ORVO_CALL Acc_Calc(TrackerState*) {}
