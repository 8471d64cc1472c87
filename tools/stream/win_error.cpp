/*
 * Words a system error code as one line without the message's trailing line break or full stop, so
 * it can end a longer message, with the number in parentheses.
 */
#include "win_error.h"

#include <windows.h>

namespace rig {

std::string windows_error_text(unsigned long code) {
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    // A code the system has no text for gives n of 0, so 12345 would read "error (12345)".
    std::string out = n > 0 ? std::string(text, n) : "error";
    return out + " (" + std::to_string(code) + ")";
}

}  // namespace rig
