#include "headset_library_check.h"

#include <windows.h>

#include <cstring>

#include "headset_members.h"

namespace {

struct ExportSurvey {
    bool found[MEMBER_COUNT];
    int gccNames;  // exports named the GCC way
};

// Walks the export names of a library mapped as an image (no code runs).
ExportSurvey SurveyExports(const unsigned char* base) {
    ExportSurvey survey = {};
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) return survey;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const char* name = reinterpret_cast<const char*>(base + names[i]);
        if (strncmp(name, GCC_MEMBER_PREFIX, strlen(GCC_MEMBER_PREFIX)) == 0) ++survey.gccNames;
        for (int m = 0; m < MEMBER_COUNT; ++m) {
            if (strcmp(name, HEADSET_MEMBER_NAMES[m]) == 0) survey.found[m] = true;
        }
    }
    return survey;
}

bool IsX86(const unsigned char* base) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return nt->FileHeader.Machine == IMAGE_FILE_MACHINE_I386;
}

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

CheckOutcome CheckHeadsetLibrary(const wchar_t* folder) {
    wchar_t path[MAX_PATH];
    lstrcpynW(path, folder, MAX_PATH - 20);
    lstrcatW(path, L"KestoDevice_DLL.dll");
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        Report(CHECK_FAILED, L"KestoDevice_DLL.dll is not in %ls", folder);
        ReportDetail(L"Copy the headset maker's KestoDevice_DLL.dll (it comes with the headset's software)");
        ReportDetail(L"into this folder, beside Nodair.exe.");
        return CHECK_FAILED;
    }
    HMODULE image = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) {
        Report(CHECK_FAILED, L"KestoDevice_DLL.dll is not a Windows library (error %lu)", GetLastError());
        return CHECK_FAILED;
    }
    // A library mapped as an image resource has its handle's low bits set.
    const auto* base = reinterpret_cast<const unsigned char*>(reinterpret_cast<ULONG_PTR>(image) & ~ULONG_PTR{3});
    const bool x86 = IsX86(base);
    const ExportSurvey survey = SurveyExports(base);
    FreeLibrary(image);
    if (!x86) {
        Report(CHECK_FAILED, L"KestoDevice_DLL.dll is not a 32-bit x86 library; Nodair needs the 32-bit one");
        return CHECK_FAILED;
    }
    if (ReportNames(survey) != CHECK_OK) return CHECK_FAILED;

    HMODULE library = LoadLibraryW(path);
    if (library == nullptr) {
        Report(CHECK_FAILED, L"KestoDevice_DLL.dll cannot be loaded (error %lu): a library it needs is missing",
               GetLastError());
        ReportDetail(L"Install the headset maker's software again; it brings what its library needs.");
        return CHECK_FAILED;
    }
    FreeLibrary(library);
    Report(CHECK_OK, L"KestoDevice_DLL.dll loads");
    return CHECK_OK;
}
