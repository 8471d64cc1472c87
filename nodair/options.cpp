#include "options.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "messages.h"
#include "option_rules.h"

void ParseOptions(NodairState& state) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // The defaults in NodairState then stand: no keys, console wanted, normal start.
    if (argv == nullptr) {
        return;
    }
    ApplyOptionArguments(argc, argv, state.recenterKeys, state.consoleWanted);
    state.infoRequest = RequestedInfo(argc, argv);
    // The argument array is a single block, and the keys were copied into strings before it is
    // freed.
    LocalFree(argv);
}

namespace {

// Standard output handed down redirected to a file or a pipe, not a console
// (a program of the GUI subsystem started with its output captured).
bool RedirectedOutput(HANDLE out) {
    DWORD mode = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE || GetConsoleMode(out, &mode)) return false;
    const DWORD type = GetFileType(out);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// The text in UTF-8 to a file or pipe; failures are dropped.
void WriteText(HANDLE out, const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return;
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], n, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(n - 1), &written, nullptr);
}

}  // namespace

void ShowRequestedInfo(const NodairState& state) {
    const wchar_t* text = state.infoRequest == InfoRequest::usage ? MSG_USAGE : MSG_VERSION;
    HANDLE inherited = GetStdHandle(STD_OUTPUT_HANDLE);
    if (state.consoleWanted && RedirectedOutput(inherited)) {
        // Where the caller reads it, rather than in a console of its own.
        WriteText(inherited, text);
        OutputDebugStringW(text);
        return;
    }
    if (state.consoleWanted) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) {
            // A program of the GUI subsystem may have no standard output
            // handle for the console it attached to.
            DWORD mode = 0;
            if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
                HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
                if (out != INVALID_HANDLE_VALUE) SetStdHandle(STD_OUTPUT_HANDLE, out);
            }
        } else {
            AllocConsole();
        }
    }
    ShowMessage(text);
}
