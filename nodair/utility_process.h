// Detection of the headset maker's own utility program.
#ifndef NODAIR_UTILITY_PROCESS_H
#define NODAIR_UTILITY_PROCESS_H

#include <windows.h>

// Id of the first running process whose executable is "Halvex.exe" (ASCII
// case ignored), or 0 when there is none or the list cannot be read.
DWORD FindUtilityProcess();

#endif
