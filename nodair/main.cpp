// Nodair: head tracking for the flight simulator from the headset's tracker.
#include <windows.h>

#include "main_line.h"
#include "menu.h"
#include "options.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ParseOptions();
    if (consoleWanted) {
        AllocConsole();
    }
    OpenSimConnection();
    AttachHeadset();
    if (headset != nullptr) {
        BuildConnectedMenu();
    } else {
        BuildFailedMenu();
    }
    RunTrackingLoop();
    ShutDown();
    return 0;
}
