#include "options.h"

#include <windows.h>
#include <shellapi.h>

#include "messages.h"
#include "option_rules.h"

void ParseOptions(NodairState& state) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return;
    }
    ApplyOptionArguments(argc, argv, state.recenterKeys, state.consoleWanted);
    state.infoRequest = RequestedInfo(argc, argv);
    LocalFree(argv);
}

void ShowRequestedInfo(const NodairState& state) {
    if (state.consoleWanted && !AttachConsole(ATTACH_PARENT_PROCESS)) {
        AllocConsole();
    }
    ShowMessage(state.infoRequest == InfoRequest::usage ? MSG_USAGE : MSG_VERSION);
}
