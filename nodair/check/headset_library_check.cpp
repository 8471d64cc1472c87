/*
 * Decides whether Nodair could bind to the headset library, from the cheapest test to the most
 * telling. The file is located first, then its export names are read from its bytes and tallied
 * through a callback, and only a file that passes is loaded. Each stage returns at its first
 * failure, so a later message can rely on the earlier stages having passed.
 */
#include "headset_library_check.h"

#include <windows.h>

#include <cstring>

#include "headset_members.h"
#include "library_file.h"
#include "library_search.h"

namespace {

struct ExportSurvey {
    bool found[MEMBER_COUNT];
    int gccNames;  // exports named the GCC way
};

// Runs once for each export name while ReadLibraryFile walks the table; context is the caller's
// ExportSurvey. Names are compared whole and with case, since decorated names differ in single
// letters.
void CountName(const char* name, void* context) {
    ExportSurvey& survey = *static_cast<ExportSurvey*>(context);
    if (strncmp(name, GCC_MEMBER_PREFIX, strlen(GCC_MEMBER_PREFIX)) == 0) ++survey.gccNames;
    for (int m = 0; m < MEMBER_COUNT; ++m) {
        if (strcmp(name, HEADSET_MEMBER_NAMES[m]) == 0) survey.found[m] = true;
    }
}

// The GCC count matters only when a Microsoft name is missing. A library that exports both kinds
// of names passes.
CheckOutcome ReportNames(const ExportSurvey& survey) {
    int missing = 0;
    for (bool found : survey.found) missing += found ? 0 : 1;
    if (missing == 0) {
        Report(CHECK_OK, L"KestoDevice_DLL.dll exports the %d members of class KestoDevice", MEMBER_COUNT);
        return CHECK_OK;
    }
    if (survey.gccNames > 0) {
        Report(CHECK_FAILED, L"KestoDevice_DLL.dll was built with another compiler's binary interface (GCC):");
        ReportDetail(L"it exports names like %hsC1Ev; Nodair binds to the Microsoft C++ names", GCC_MEMBER_PREFIX);
        ReportDetail(L"of the headset maker's library, such as %hs.", HEADSET_MEMBER_NAMES[MEMBER_CONSTRUCTOR]);
        ReportDetail(L"Use the maker's library, or build this one to export the Microsoft names.");
        return CHECK_FAILED;
    }
    Report(CHECK_FAILED, L"KestoDevice_DLL.dll lacks %d of the %d members Nodair calls:", missing, MEMBER_COUNT);
    for (int m = 0; m < MEMBER_COUNT; ++m) {
        if (!survey.found[m]) ReportDetail(L"%hs", HEADSET_MEMBER_NAMES[m]);
    }
    ReportDetail(L"This is not the headset maker's KestoDevice_DLL.dll, or a version Nodair does not know.");
    return CHECK_FAILED;
}

}  // namespace

CheckOutcome CheckHeadsetLibrary(const std::wstring& folder, std::wstring& library) {
    const FoundLibrary found = FindImportedLibrary(L"KestoDevice_DLL.dll", folder);
    // Set before any return, so the caller gets the path even when a later test fails; it is empty
    // when nothing was found.
    library = found.path;
    if (found.place == PLACE_NONE) {
        Report(CHECK_FAILED, L"KestoDevice_DLL.dll is not in %ls", folder.c_str());
        ReportDetail(L"Copy the headset maker's KestoDevice_DLL.dll (it comes with the headset's software)");
        ReportDetail(L"into this folder, beside Nodair.exe.");
        ReportDetail(L"(Nor is it anywhere else Windows looks: the system and Windows folders, the current");
        ReportDetail(L"folder, the folders on PATH.)");
        return CHECK_FAILED;
    }
    if (found.place != PLACE_PROGRAM_FOLDER) {
        Report(CHECK_OK, L"KestoDevice_DLL.dll is not beside Nodair.exe; Windows finds it in %ls:",
               PlaceName(found.place));
        ReportDetail(L"%ls", library.c_str());
        if (found.place == PLACE_CURRENT_FOLDER) ReportDetail(L"(only when Nodair is started from this folder)");
    }
    // Must start zeroed, because CountName only sets flags and adds to the count.
    ExportSurvey survey = {};
    const LibraryFile file = ReadLibraryFile(library.c_str(), &CountName, &survey);
    // Comes before the survey is used: a damaged file may have delivered some of its names before
    // the damage was met.
    if (file.kind != LIBRARY_X86) {
        ReportLibraryFileProblem(L"KestoDevice_DLL.dll", library.c_str(), file);
        ReportDetail(L"Copy the headset maker's 32-bit KestoDevice_DLL.dll there again.");
        return CHECK_FAILED;
    }
    if (ReportNames(survey) != CHECK_OK) return CHECK_FAILED;

    // Loading also resolves the library's own imports, which the export names say nothing about.
    // It comes last because it runs the library's start-up code.
    HMODULE loaded = LoadLibraryW(library.c_str());
    if (loaded == nullptr) {
        Report(CHECK_FAILED, L"KestoDevice_DLL.dll cannot be loaded (error %lu): a library it needs is missing",
               GetLastError());
        ReportDetail(L"Install the headset maker's software again; it brings what its library needs.");
        return CHECK_FAILED;
    }
    // Only the ability to load was in question; ProbeHeadset loads the file again for itself.
    FreeLibrary(loaded);
    Report(CHECK_OK, L"KestoDevice_DLL.dll loads");
    return CHECK_OK;
}
