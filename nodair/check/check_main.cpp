// NodairCheck.exe: checks, for the folder it runs from, each thing Nodair
// needs to start, and prints one line per check with the fix.
// Usage: NodairCheck [/probe]
// Exit code: 0 when Nodair would start and find the headset free, 1 when
// Nodair would not start, 2 when it would start but not get the headset.
#include <windows.h>

#include "check_report.h"
#include "headset_library_check.h"
#include "headset_probe.h"
#include "simconnect_check.h"
#include "utility_process.h"

namespace {

const int EXIT_STARTS = 0;
const int EXIT_DOES_NOT_START = 1;
const int EXIT_NO_HEADSET = 2;

// The program's folder, ending in a backslash.
bool ProgramFolder(wchar_t* folder, DWORD size) {
    const DWORD length = GetModuleFileNameW(nullptr, folder, size);
    if (length == 0 || length >= size) return false;
    DWORD end = length;
    while (end > 0 && folder[end - 1] != L'\\' && folder[end - 1] != L'/') --end;
    folder[end] = L'\0';
    return end > 0;
}

CheckOutcome CheckUtility() {
    const DWORD process = FindUtilityProcess();
    if (process == 0) {
        Report(CHECK_OK, L"Halvex.exe is not running");
        return CHECK_OK;
    }
    Report(CHECK_WARNING, L"Halvex.exe is running (process %lu) and may hold the headset", process);
    ReportDetail(L"Shut the headset maker's utility down before starting Nodair.");
    return CHECK_WARNING;
}

bool WantsProbe(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        if (lstrcmpiW(argv[i], L"/probe") == 0) return true;
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t folder[MAX_PATH];
    if (!ProgramFolder(folder, MAX_PATH)) {
        Report(CHECK_FAILED, L"cannot tell which folder NodairCheck.exe runs from");
        return EXIT_DOES_NOT_START;
    }
    ReportHeading(L"NodairCheck: what Nodair needs in %ls", folder);
    const bool simConnect = CheckSimConnect(folder) == CHECK_OK;
    const bool headsetLibrary = CheckHeadsetLibrary(folder) == CHECK_OK;
    bool headsetFree = CheckUtility() == CHECK_OK;
    if (WantsProbe(argc, argv)) {
        if (headsetLibrary) {
            headsetFree = ProbeHeadset(folder) == CHECK_OK && headsetFree;
        } else {
            Report(CHECK_SKIPPED, L"probe: no usable KestoDevice_DLL.dll");
        }
    }

    if (!simConnect || !headsetLibrary) {
        Report(CHECK_FAILED, L"Nodair would not start: fix the lines marked FAIL.");
        return EXIT_DOES_NOT_START;
    }
    if (!headsetFree) {
        Report(CHECK_WARNING, L"Nodair would start, but without the headset: see the lines marked WARN.");
        return EXIT_NO_HEADSET;
    }
    Report(CHECK_OK, L"Nodair would start.");
    return EXIT_STARTS;
}
