// Checks that the SimConnect assembly Nodair's manifest names can be
// activated from the program's folder and that its SimConnect.dll exports
// the functions Nodair imports.
#ifndef NODAIR_CHECK_SIMCONNECT_CHECK_H
#define NODAIR_CHECK_SIMCONNECT_CHECK_H

#include <string>

#include "check_report.h"

// folder: the program's folder, ending in a backslash. Reports one line per
// check; returns CHECK_FAILED when Nodair could not bind to SimConnect.
CheckOutcome CheckSimConnect(const std::wstring& folder);

#endif
