#include "long_path.h"

#include <windows.h>

namespace {

const DWORD kLongestPath = 32768;  // wide characters, with the NUL

}  // namespace

std::wstring FileApiPath(const std::wstring& path) {
    if (path.size() < MAX_PATH || path.compare(0, 4, L"\\\\?\\") == 0) return path;
    // The prefix turns off path normalisation, so only full paths get it: C:\a\b becomes
    // \\?\C:\a\b, and \\server\share, handled next, becomes \\?\UNC\server\share.
    if (path.size() > 2 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
    if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;  // relative: left to the file functions
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(FileApiPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // Cut short: the buffer was too small.
        if (path.size() >= kLongestPath) return std::wstring();
        // The buffer grows 260, 520, 1040 and so on to 16640, then is capped at 32768; a name cut
        // short even there gives an empty result.
        path.resize(path.size() * 2 > kLongestPath ? kLongestPath : path.size() * 2);
    }
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return std::wstring();
    return path.substr(0, slash + 1);
}
