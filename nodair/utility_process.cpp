#include "utility_process.h"

#include <psapi.h>

#include <vector>

#include "ascii_case.h"

namespace {

const wchar_t UTILITY_NAME[] = L"Halvex.exe";
const size_t FIRST_LIST_LENGTH = 256;
const DWORD NAME_LENGTH = 260;

// Base name of the process's executable; empty when it cannot be read.
void ReadExecutableName(DWORD id, wchar_t (&name)[NAME_LENGTH]) {
    ZeroMemory(name, sizeof(name));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (process == nullptr) {
        return;
    }
    HMODULE module = nullptr;
    DWORD needed = 0;
    if (EnumProcessModules(process, &module, sizeof(module), &needed)) {
        GetModuleBaseNameW(process, module, name, NAME_LENGTH);
    }
    CloseHandle(process);
}

}  // namespace

DWORD FindUtilityProcess() {
    std::vector<DWORD> ids(FIRST_LIST_LENGTH);
    for (;;) {
        DWORD bytes = 0;
        if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) {
            return 0;
        }
        const size_t count = bytes / sizeof(DWORD);
        if (count < ids.size()) {
            ids.resize(count);
            break;
        }
        ids.resize(ids.size() * 2);  // the list may have been too small
    }

    wchar_t name[NAME_LENGTH];
    for (DWORD id : ids) {
        ReadExecutableName(id, name);
        name[NAME_LENGTH - 1] = L'\0';  // a name cut at the buffer's end
        if (EqualsIgnoringAsciiCase(name, UTILITY_NAME)) {
            return id;
        }
    }
    return 0;
}
