// /probe: opens the headset through its library as Nodair does (operator
// new, constructor), polls it once, reports the attitude and the keep-alive
// period, and releases it (destructor, operator delete).
#ifndef NODAIR_CHECK_HEADSET_PROBE_H
#define NODAIR_CHECK_HEADSET_PROBE_H

#include "check_report.h"

// folder: the program's folder, ending in a backslash. Call only after
// CheckHeadsetLibrary passed. Returns CHECK_WARNING when the headset could
// not be opened.
CheckOutcome ProbeHeadset(const wchar_t* folder);

#endif
