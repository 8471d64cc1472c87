/*
 * Predicts which file Windows would pick for an imported library by trying the folders in the
 * loader's order. Each candidate goes through Try, which fills in the result only when the file
 * exists, so the first hit wins and later copies stay hidden. Folders that cannot be determined
 * come back as empty strings, which Try skips.
 */
#include "library_search.h"

#include <windows.h>

#include "long_path.h"

namespace {

typedef UINT(WINAPI* FolderCall)(LPWSTR buffer, UINT size);

// A folder from a call that gives its length, grown until it fits; ends in
// a backslash, or empty when the call fails.
std::wstring Folder(FolderCall call) {
    std::wstring folder(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        // On success the call returns the length without the NUL; when the buffer is too small it
        // returns the size needed. For a 300-character folder, the 260-character buffer yields
        // 301, and the second round succeeds with 300.
        const UINT length = call(&folder[0], static_cast<UINT>(folder.size()));
        if (length == 0) return std::wstring();
        if (length < folder.size()) {
            folder.resize(length);
            if (folder.back() != L'\\') folder += L'\\';
            return folder;
        }
        folder.resize(length + 1);
    }
    return std::wstring();
}

// GetCurrentDirectoryW takes its arguments the other way round, so it needs this adapter to fit
// FolderCall.
UINT WINAPI CurrentFolder(LPWSTR buffer, UINT size) { return GetCurrentDirectoryW(size, buffer); }

std::wstring Variable(const wchar_t* name) {
    // Asked without a buffer, the call returns the size including the NUL.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], size);
    // Drops the NUL. If the variable grew between the two calls, the result does not fit and the
    // value counts as empty.
    value.resize(length < size ? length : 0);
    return value;
}

bool Try(const std::wstring& folder, const wchar_t* name, LibraryPlace place, FoundLibrary& found) {
    if (folder.empty()) return false;
    std::wstring path = folder;
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += name;
    if (!FileExists(path)) return false;
    found.place = place;
    found.path = path;
    return true;
}

}  // namespace

FoundLibrary FindImportedLibrary(const wchar_t* name, const std::wstring& programFolder) {
    FoundLibrary found = {PLACE_NONE, std::wstring()};
    if (Try(programFolder, name, PLACE_PROGRAM_FOLDER, found)) return found;
    if (Try(Folder(GetSystemDirectoryW), name, PLACE_SYSTEM_FOLDER, found)) return found;
    const std::wstring windows = Folder(GetWindowsDirectoryW);
    // Without the test for empty, the path would become the relative "System\" and be looked up in
    // the current folder.
    if (!windows.empty() && Try(windows + L"System\\", name, PLACE_16BIT_SYSTEM_FOLDER, found)) return found;
    if (Try(windows, name, PLACE_WINDOWS_FOLDER, found)) return found;
    if (Try(Folder(CurrentFolder), name, PLACE_CURRENT_FOLDER, found)) return found;
    const std::wstring path = Variable(L"PATH");
    size_t start = 0;
    // With <=, an empty PATH gives one empty entry, which Try rejects. "C:\A;;D:\B" gives entries
    // starting at 0, 5 (empty) and 6; start then becomes 11, past the size of 10, and the loop
    // ends.
    while (start <= path.size()) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        // Entries may be quoted. The size test keeps a lone quote, which is both front and back,
        // from making size() - 2 wrap around.
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        if (Try(folder, name, PLACE_PATH, found)) return found;
        start = end + 1;
    }
    return found;
}

// The wording fits after "finds it in" in the library check's message.
const wchar_t* PlaceName(LibraryPlace place) {
    switch (place) {
    case PLACE_PROGRAM_FOLDER:
        return L"the program's folder";
    case PLACE_SYSTEM_FOLDER:
        return L"the system folder";
    case PLACE_16BIT_SYSTEM_FOLDER:
        return L"the 16-bit system folder";
    case PLACE_WINDOWS_FOLDER:
        return L"the Windows folder";
    case PLACE_CURRENT_FOLDER:
        return L"the current folder";
    case PLACE_PATH:
        return L"a folder on PATH";
    case PLACE_NONE:
        break;
    }
    return L"nowhere";
}
