#include "options.h"

#include <windows.h>
#include <shellapi.h>

#include "option_rules.h"

void ParseOptions(NodairState& state) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return;
    }
    ApplyOptionArguments(argc, argv, state.recenterKeys, state.consoleWanted);
    LocalFree(argv);
}
