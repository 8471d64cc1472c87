/*
 * Tests the SimConnect binding by carrying it out: an activation context is made from the embedded
 * manifest and activated, SimConnect.dll is loaded under it, and the imported functions are looked
 * up by name. The context must stay active beyond the load, because ReportLoadFailure asks the
 * active context where the library should have come from. CheckSimConnect therefore deactivates
 * and releases it only after reporting. When no library was loaded, the function check is reported
 * as skipped and the outcome is a failure.
 */
#include "simconnect_check.h"

#include <windows.h>

#include <vector>

#include "check_resources.h"
#include "library_file.h"
#include "long_path.h"

namespace {

const wchar_t ASSEMBLY_NAME[] = L"Microsoft.FlightSimulator.SimConnect ";
const wchar_t ASSEMBLY_TEXT[] = L"\"Microsoft.FlightSimulator.SimConnect \" version 10.0.60905.0 (x86)";

// The functions Nodair.exe imports from SimConnect.dll.
const char* const SIMCONNECT_FUNCTIONS[] = {
    "SimConnect_Open",
    "SimConnect_Close",
    "SimConnect_CallDispatch",
    "SimConnect_CameraSetRelative6DOF",
    "SimConnect_MapClientEventToSimEvent",
    "SimConnect_MenuAddItem",
    "SimConnect_MenuDeleteItem",
    "SimConnect_RemoveClientEvent",
    "SimConnect_AddClientEventToNotificationGroup",
    "SimConnect_SetNotificationGroupPriority",
    "SimConnect_MapInputEventToClientEvent",
    "SimConnect_SetInputGroupState",
};
const int SIMCONNECT_FUNCTION_COUNT = sizeof(SIMCONNECT_FUNCTIONS) / sizeof(SIMCONNECT_FUNCTIONS[0]);

// An activation context from the manifest Nodair embeds (a copy of it is a
// resource of this program), with private assemblies looked up in folder.
HANDLE CreateNodairContext(const std::wstring& folder) {
    // ACTCTXW holds only pointers, so this string and folder have to live until CreateActCtxW
    // returns. An empty path gives INVALID_HANDLE_VALUE, the same value CreateActCtxW gives on
    // failure, so the caller needs a single test.
    const std::wstring self = ProgramPath();
    if (self.empty()) return INVALID_HANDLE_VALUE;
    ACTCTXW context = {};
    context.cbSize = sizeof(context);
    // Windows reads these optional fields only when their flag is set. Without the assembly
    // directory flag, private assemblies would be looked for beside this program instead of in
    // folder.
    context.dwFlags =
        ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID;
    context.lpSource = self.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(NODAIR_MANIFEST_RESOURCE);
    context.hModule = GetModuleHandleW(nullptr);
    context.lpAssemblyDirectory = folder.c_str();
    return CreateActCtxW(&context);
}

// Where the active context takes SimConnect.dll from: the assembly's folder
// under WinSxS, or its manifest's folder (a private assembly); empty when
// the context does not say.
std::wstring ContextLibraryPath(HANDLE context) {
    ACTCTX_SECTION_KEYED_DATA data = {};
    data.cbSize = sizeof(data);
    // This searches the context active on the thread, not the handle passed in, so the caller must
    // have activated that same context. With flags 0 no context handle comes back in data, and
    // there is nothing to release.
    if (!FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"SimConnect.dll", &data))
        return std::wstring();
    DWORD index = data.ulAssemblyRosterIndex;
    SIZE_T needed = 0;
    // This call has no buffer and is expected to fail; only the size it leaves in needed matters,
    // which is why its result is not tested.
    QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0, &needed);
    if (needed < sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION)) return std::wstring();
    // ULONGLONG elements align the buffer for a structure that holds 64-bit members and pointers.
    // The count rounds up: 130 bytes needed gives (130 + 7) / 8 = 17 elements, or 136 bytes. The
    // strings info points to lie in this buffer too, so they are copied into std::wstring before
    // it goes.
    std::vector<ULONGLONG> buffer((needed + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
    if (!QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, buffer.data(), needed,
                      &needed))
        return std::wstring();
    const auto* info = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
    if (info->lpAssemblyDirectoryName != nullptr && info->ulAssemblyDirectoryNameLength > 0) {
        wchar_t windows[MAX_PATH];
        const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
        // GetWindowsDirectoryW returns 0 on failure and the size it needs when the buffer is too
        // small. In both cases the path is built on an empty prefix and the length test below
        // rejects it.
        const std::wstring path = std::wstring(windows, length < MAX_PATH ? length : 0) + L"\\WinSxS\\" +
                                  info->lpAssemblyDirectoryName + L"\\SimConnect.dll";
        if (length > 0 && length < MAX_PATH && FileExists(path)) return path;
    }
    // Reached when there is no such file under WinSxS, as with a private assembly. The path
    // returned here is not tested for existence; ReportLoadFailure does that.
    if (info->lpAssemblyManifestPath == nullptr || info->ulManifestPathLength == 0) return std::wstring();
    const std::wstring manifestFolder = FolderOf(info->lpAssemblyManifestPath);
    return manifestFolder.empty() ? std::wstring() : manifestFolder + L"SimConnect.dll";
}

// The assembly activated but its SimConnect.dll did not load: says why
// from the file when that is the cause.
void ReportLoadFailure(HANDLE context, const std::wstring& folder, DWORD error) {
    // The context's own answer first; a private assembly's places if it has none.
    const std::wstring candidates[] = {ContextLibraryPath(context), folder + ASSEMBLY_NAME + L"\\SimConnect.dll",
                                       folder + L"SimConnect.dll"};
    // The first candidate that exists decides the report; later ones are not opened.
    for (const std::wstring& path : candidates) {
        if (path.empty() || !FileExists(path)) continue;
        const LibraryFile file = ReadLibraryFile(path.c_str(), nullptr, nullptr);
        // An x86 file is of the right kind, so the file itself does not explain the failure. The
        // loop ends and the general message below gives the loader's error number instead.
        if (file.kind == LIBRARY_X86) break;
        ReportLibraryFileProblem(L"SimConnect.dll", path.c_str(), file);
        ReportDetail(L"Install the SimConnect client from the simulator's SDK again.");
        return;
    }
    Report(CHECK_FAILED, L"SimConnect assembly %ls activates, but its SimConnect.dll cannot be loaded (error %lu).",
           ASSEMBLY_TEXT, error);
    ReportDetail(L"Install the SimConnect client from the simulator's SDK again.");
}

// Goes through the names twice because the summary line, with its count, has to come before the
// list. With 2 names absent it reports 2 of 12, then one detail line for each of the two.
CheckOutcome CheckExports(HMODULE library) {
    int missing = 0;
    for (const char* name : SIMCONNECT_FUNCTIONS) {
        if (GetProcAddress(library, name) == nullptr) ++missing;
    }
    if (missing == 0) {
        Report(CHECK_OK, L"SimConnect.dll exports the %d functions Nodair calls", SIMCONNECT_FUNCTION_COUNT);
        return CHECK_OK;
    }
    Report(CHECK_FAILED, L"SimConnect.dll lacks %d of the %d functions Nodair calls:", missing,
           SIMCONNECT_FUNCTION_COUNT);
    for (const char* name : SIMCONNECT_FUNCTIONS) {
        if (GetProcAddress(library, name) == nullptr) ReportDetail(L"%hs", name);
    }
    ReportDetail(L"Reinstall the SimConnect client from the simulator's SDK.");
    return CHECK_FAILED;
}

}  // namespace

CheckOutcome CheckSimConnect(const std::wstring& folder) {
    HANDLE context = CreateNodairContext(folder);
    ULONG_PTR cookie = 0;
    HMODULE library = nullptr;
    DWORD error = 0;
    bool activated = false;
    if (context == INVALID_HANDLE_VALUE) {
        // Read at once, since a later Windows call may overwrite the thread's last error.
        error = GetLastError();
    } else if (!ActivateActCtx(context, &cookie)) {
        error = GetLastError();
    } else {
        activated = true;
        // The bare name matters: it lets the active context redirect the load to the assembly's
        // own copy, where a full path would bypass the manifest.
        library = LoadLibraryW(L"SimConnect.dll");
        if (library == nullptr) error = GetLastError();
    }

    CheckOutcome outcome = CHECK_OK;
    // activated separates two causes with different remedies: the assembly was found but its
    // library would not load, or the assembly could not be activated.
    if (library == nullptr && activated) {
        ReportLoadFailure(context, folder, error);
        Report(CHECK_SKIPPED, L"SimConnect functions: no SimConnect.dll to look at");
        outcome = CHECK_FAILED;
    } else if (library == nullptr) {
        Report(CHECK_FAILED, L"SimConnect assembly %ls cannot be activated (error %lu).", ASSEMBLY_TEXT, error);
        ReportDetail(L"Nodair needs exactly this version of the SimConnect client. The simulator's SDK ships");
        ReportDetail(L"a SimConnect client installer for it; install that, then run this check again.");
        Report(CHECK_SKIPPED, L"SimConnect functions: no SimConnect.dll to look at");
        outcome = CHECK_FAILED;
    } else {
        Report(CHECK_OK, L"SimConnect assembly %ls activates", ASSEMBLY_TEXT);
        outcome = CheckExports(library);
        FreeLibrary(library);
    }
    // The cookie is still 0 if activation never succeeded. Deactivation comes before the release,
    // which drops the handle's reference.
    if (cookie != 0) DeactivateActCtx(0, cookie);
    if (context != INVALID_HANDLE_VALUE) ReleaseActCtx(context);
    return outcome;
}
