// NodairCheck.exe: checks, for the folder it runs from, each thing Nodair
// needs to start, and prints one line per check with the fix.
// Usage: NodairCheck [/probe] | /? | /version
// Exit code: 0 when Nodair would start and find the headset free, 1 when
// Nodair would not start, 2 when it would start but not get the headset,
// 3 for an unknown option.
#include <windows.h>

#include <string>

#include "check_report.h"
#include "headset_library_check.h"
#include "headset_probe.h"
#include "long_path.h"
#include "settings_text_check.h"
#include "simconnect_check.h"
#include "utility_process.h"

namespace {

// The exit code is the verdict a script can read. Help and version requests also end with
// EXIT_STARTS, although no check has run by then.
const int EXIT_STARTS = 0;
const int EXIT_DOES_NOT_START = 1;
const int EXIT_NO_HEADSET = 2;
const int EXIT_USAGE = 3;

// Process id 0 stands for "not found". A running utility is a warning and not a failure, because
// it leads to EXIT_NO_HEADSET and never to EXIT_DOES_NOT_START.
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

void PrintUsage() {
    ReportHeading(L"Usage: NodairCheck [/probe]");
    ReportHeading(L"Checks, for the folder NodairCheck.exe is in, what Nodair.exe needs to start there:");
    ReportHeading(L"the SimConnect assembly, the headset library KestoDevice_DLL.dll and whether the");
    ReportHeading(L"headset maker's utility Halvex.exe is running; for the do-it-yourself headset, that its");
    ReportHeading(L"settings file is 8-bit text. One line per check, with the fix, on standard output;");
    ReportHeading(L"it writes no file and changes nothing.");
    ReportHeading(L"  /probe     also open the headset through its library, read it once and close it");
    ReportHeading(L"  /?         print this text");
    ReportHeading(L"  /version   print the version");
    ReportHeading(L"Exit code: 0 Nodair would start, 1 it would not start, 2 it would start without the");
    ReportHeading(L"headset, 3 an unknown option.");
}

// names must end with a null pointer, which is what stops the loop. The comparison ignores case,
// so /PROBE matches L"/probe".
bool Is(const wchar_t* argument, const wchar_t* const* names) {
    for (; *names != nullptr; ++names) {
        if (lstrcmpiW(argument, *names) == 0) return true;
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    static const wchar_t* const kProbe[] = {L"/probe", L"-probe", L"--probe", nullptr};
    static const wchar_t* const kHelp[] = {L"/?", L"-?", L"/help", L"-h", L"--help", nullptr};
    static const wchar_t* const kVersion[] = {L"/version", L"--version", nullptr};
    bool probe = false;
    // Options are taken from left to right, before any check runs. The first help, version or
    // unknown option ends the program, so "/probe /?" only prints the usage text; repeating /probe
    // changes nothing.
    for (int i = 1; i < argc; ++i) {
        if (Is(argv[i], kHelp)) {
            PrintUsage();
            return EXIT_STARTS;
        }
        if (Is(argv[i], kVersion)) {
            ReportHeading(L"NodairCheck %hs", NODAIR_CHECK_VERSION);
            return EXIT_STARTS;
        }
        if (!Is(argv[i], kProbe)) {
            ReportHeading(L"NodairCheck: unknown option %ls", argv[i]);
            PrintUsage();
            return EXIT_USAGE;
        }
        probe = true;
    }

    const std::wstring folder = FolderOf(ProgramPath());
    if (folder.empty()) {
        Report(CHECK_FAILED, L"cannot tell which folder NodairCheck.exe runs from");
        return EXIT_DOES_NOT_START;
    }
    ReportHeading(L"NodairCheck: what Nodair needs in %ls", folder.c_str());
    // A failed check does not stop the ones after it, so one run lists every problem; the results
    // are kept and weighed at the end.
    const bool simConnect = CheckSimConnect(folder) == CHECK_OK;
    std::wstring library;
    const bool headsetLibrary = CheckHeadsetLibrary(folder, library) == CHECK_OK;
    bool headsetFree = CheckUtility() == CHECK_OK;
    // library is filled in whenever a file was found, even one that failed its check, so the
    // settings are still looked at. The call stands left of && so that it runs and prints its line
    // even when headsetFree is already false.
    if (!library.empty()) headsetFree = CheckSettingsText(library) == CHECK_OK && headsetFree;
    if (probe) {
        // The probe calls into the library, so it needs one that passed CheckHeadsetLibrary.
        if (headsetLibrary) {
            headsetFree = ProbeHeadset(library) == CHECK_OK && headsetFree;
        } else {
            Report(CHECK_SKIPPED, L"probe: no usable KestoDevice_DLL.dll");
        }
    }

    // Not starting outranks a missing headset: with the SimConnect check failed and the utility
    // running, the exit code is 1, not 2.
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
