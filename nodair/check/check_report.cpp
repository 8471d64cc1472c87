/*
 * Formats each report line into a fixed buffer and writes it to standard output. The three public
 * functions differ only in the prefix they hand to WriteLine, which adds the line feed and passes
 * the whole line to WriteOut.
 */
#include "check_report.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Wide text to the console, or as UTF-8 to a file or pipe.
void WriteOut(const wchar_t* text, int length) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    DWORD written = 0;
    // GetConsoleMode fails for a file or pipe, which selects the UTF-8 path.
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text, static_cast<DWORD>(length), &written, nullptr);
        return;
    }
    // Large enough: a line has at most 1023 UTF-16 units of at most 3 bytes each, 3069 in all.
    char bytes[4096];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, sizeof(bytes), nullptr, nullptr);
    if (size > 0) WriteFile(out, bytes, static_cast<DWORD>(size), &written, nullptr);
}

void WriteLine(const wchar_t* prefix, const wchar_t* format, va_list args) {
    wchar_t line[1024];
    int length = swprintf(line, 1024, L"%ls", prefix);
    // One place is held back for the line feed. Text that overflows gives a negative result and is
    // cut, with the line feed at index 1022.
    const int body = vswprintf(line + length, 1024 - length - 1, format, args);
    length = body < 0 ? 1024 - 2 : length + body;
    line[length++] = L'\n';
    WriteOut(line, length);
}

// Each mark is five characters wide, like the indent of ReportDetail, so the texts line up.
const wchar_t* Prefix(CheckOutcome outcome) {
    switch (outcome) {
    case CHECK_OK:
        return L"ok   ";
    case CHECK_FAILED:
        return L"FAIL ";
    case CHECK_WARNING:
        return L"WARN ";
    case CHECK_SKIPPED:
        break;
    }
    return L"skip ";
}

}  // namespace

void Report(CheckOutcome outcome, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine(Prefix(outcome), format, args);
    va_end(args);
}

void ReportDetail(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine(L"     ", format, args);
    va_end(args);
}

void ReportHeading(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine(L"", format, args);
    va_end(args);
}
