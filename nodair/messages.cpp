/*
 * Sends text to two outputs independently: without a console WriteConsoleW fails, yet the debugger
 * still gets it.
 */
#include "messages.h"

#include <windows.h>

void ShowMessage(const wchar_t* text) {
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(lstrlenW(text)), &written, nullptr);
    OutputDebugStringW(text);
}
