// Nodair: head tracking for the flight simulator from the headset's tracker.
#include <windows.h>

#include "headset.h"
#include "main_line.h"
#include "menu.h"
#include "nodair_state.h"
#include "options.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    NodairState state;
    // Options come first: a request for usage or version must end before a console is allocated or
    // the simulator contacted.
    ParseOptions(state);
    if (state.infoRequest != InfoRequest::none) {
        ShowRequestedInfo(state);
        return 0;
    }
    if (state.consoleWanted) {
        AllocConsole();
    }
    // The menu needs both earlier steps: its items go through simHandle, and which menu is built
    // depends on whether a headset was attached.
    OpenSimConnection(state);
    AttachHeadset(state);
    BuildHeadsetMenu(state);
    RunTrackingLoop(state);
    ShutDown(state);
    return 0;
}
