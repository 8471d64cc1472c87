#include "options.h"

#include <windows.h>
#include <shellapi.h>

#include "option_rules.h"

std::vector<std::string> recenterKeys;
bool consoleWanted = true;

void ParseOptions() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return;
    }
    ApplyOptionArguments(argc, argv, recenterKeys, consoleWanted);
    LocalFree(argv);
}
