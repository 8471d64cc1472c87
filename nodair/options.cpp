/*
 * Fills the option fields of NodairState from the process's command line and shows the usage or
 * version text when one was asked for.
 */
#include "options.h"

#include <windows.h>
#include <shellapi.h>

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

void ShowRequestedInfo(const NodairState& state) {
    if (state.consoleWanted) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) {
            // A program of the GUI subsystem may have no standard output
            // handle for the console it attached to.
            DWORD mode = 0;
            // GetConsoleMode also fails for output redirected to a file or pipe, which
            // WriteConsoleW cannot write to. The console opened below stays open as the new
            // standard output.
            if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
                HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
                if (out != INVALID_HANDLE_VALUE) SetStdHandle(STD_OUTPUT_HANDLE, out);
            }
        } else {
            AllocConsole();
        }
    }
    ShowMessage(state.infoRequest == InfoRequest::usage ? MSG_USAGE : MSG_VERSION);
}
