// Checks the headset library Nodair would load: found where the Windows
// loader looks (beside the program first), 32-bit, exporting the members
// of class KestoDevice by the names a Microsoft C++ build gives them, and
// loadable.
#ifndef NODAIR_CHECK_HEADSET_LIBRARY_CHECK_H
#define NODAIR_CHECK_HEADSET_LIBRARY_CHECK_H

#include <string>

#include "check_report.h"

// folder: the program's folder, ending in a backslash. Reports one line per
// check; returns CHECK_FAILED when Nodair could not bind to the library.
// library: the file found, whenever there is one.
CheckOutcome CheckHeadsetLibrary(const std::wstring& folder, std::wstring& library);

#endif
