/*
 * Finds the settings file beside the module that contains this code, reads it whole into a heap
 * buffer and passes it to ParseSettings. The buffer and file handle are released on every path,
 * and parse errors get the file name in front.
 */
#include "settings_file.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace diy {

namespace {

const wchar_t kFileName[] = L"KestoDevice_DLL.ini";
const DWORD kMaxFileBytes = 65536;

// The settings file's path beside this module; false if it does not fit.
bool SettingsPath(wchar_t* path, DWORD size) {
    HMODULE module = nullptr;
    // Looks the module up by an address inside it, which gives this library even when another
    // program has loaded it. The reference count is unchanged, so the handle must not be freed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&SettingsPath), &module))
        return false;
    const DWORD length = GetModuleFileNameW(module, path, size);
    // A length equal to the size means the path was cut off.
    if (length == 0 || length >= size) return false;
    wchar_t* slash = std::wcsrchr(path, L'\\');
    wchar_t* name = slash != nullptr ? slash + 1 : path;
    const size_t room = size - static_cast<size_t>(name - path);
    // The name has 19 characters, so at least 20 places are needed with the terminator.
    if (std::wcslen(kFileName) >= room) return false;
    std::wcscpy(name, kFileName);
    return true;
}

}  // namespace

bool LoadSettingsFile(Settings& settings, char* error, size_t error_size) {
    wchar_t path[MAX_PATH * 2];
    if (!SettingsPath(path, sizeof path / sizeof path[0])) {
        std::snprintf(error, error_size, "cannot locate KestoDevice_DLL.ini");
        return false;
    }
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Only a missing file counts as "use the defaults"; other failures, such as denied access,
        // are reported.
        if (code == ERROR_FILE_NOT_FOUND) return true;
        std::snprintf(error, error_size, "cannot open KestoDevice_DLL.ini (error %lu)", code);
        return false;
    }
    char* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kMaxFileBytes));
    if (text == nullptr) {
        CloseHandle(file);
        std::snprintf(error, error_size, "out of memory reading KestoDevice_DLL.ini");
        return false;
    }
    DWORD length = 0;
    const BOOL read = ReadFile(file, text, kMaxFileBytes, &length, nullptr);
    DWORD more = 0;
    char probe;
    // A full buffer alone does not prove the file is too long: exactly 65536 bytes is accepted,
    // and one more byte makes this second read succeed and the file is refused.
    const bool too_long = read && length == kMaxFileBytes && ReadFile(file, &probe, 1, &more, nullptr) && more > 0;
    CloseHandle(file);
    if (!read || too_long) {
        std::snprintf(error, error_size,
                      too_long ? "KestoDevice_DLL.ini is longer than 64 KiB" : "cannot read KestoDevice_DLL.ini");
        HeapFree(GetProcessHeap(), 0, text);
        return false;
    }
    char detail[192];
    const bool parsed = ParseSettings(text, length, settings, detail, sizeof detail);
    // Can be freed before the result is checked, because `detail` holds its own copy of the
    // message.
    HeapFree(GetProcessHeap(), 0, text);
    if (!parsed) {
        std::snprintf(error, error_size, "KestoDevice_DLL.ini %s", detail);
        return false;
    }
    return true;
}

}  // namespace diy
