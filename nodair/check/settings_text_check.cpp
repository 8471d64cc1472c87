#include "settings_text_check.h"

#include <windows.h>

#include "long_path.h"

namespace {

const wchar_t kSettingsName[] = L"KestoDevice_DLL.ini";
const DWORD kLookedAtBytes = 4096;

// UTF-16 (or UTF-32) by its byte order mark, or by the NUL bytes that
// such text has and 8-bit text never does.
bool WideText(const unsigned char* text, DWORD length) {
    if (length >= 2 && ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF))) return true;
    for (DWORD i = 0; i < length; ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

}  // namespace

CheckOutcome CheckSettingsText(const std::wstring& library) {
    const std::wstring path = FolderOf(library) + kSettingsName;
    HANDLE file = CreateFileW(FileApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return CHECK_OK;  // none: the library's defaults
    unsigned char text[kLookedAtBytes];
    DWORD length = 0;
    const BOOL read = ReadFile(file, text, sizeof text, &length, nullptr);
    CloseHandle(file);
    if (!read || !WideText(text, length)) return CHECK_OK;
    Report(CHECK_WARNING, L"%ls is saved as UTF-16 (\"Unicode\") text; the headset library reads 8-bit text",
           kSettingsName);
    ReportDetail(L"and would open no headset. Save it again as UTF-8 or ANSI text:");
    ReportDetail(L"%ls", path.c_str());
    return CHECK_WARNING;
}
