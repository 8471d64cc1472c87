// /probe: opens the headset through its library as Nodair does (operator
// new, constructor), polls it once, reports the attitude and the keep-alive
// period, and releases it (destructor, operator delete).
#ifndef NODAIR_CHECK_HEADSET_PROBE_H
#define NODAIR_CHECK_HEADSET_PROBE_H

#include <string>

#include "check_report.h"

// library: the file CheckHeadsetLibrary found; call only after it passed.
// Returns CHECK_WARNING when the headset could not be opened, with the
// library's own reason when it offers one.
CheckOutcome ProbeHeadset(const std::wstring& library);

#endif
