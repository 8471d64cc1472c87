// Not built yet.
#include "orvomath.h"

extern "C" TrackerState* ORVO_CALL Locate_Calc(TrackerState* p) { return p; }
