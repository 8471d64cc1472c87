// Nodair's state for the life of the process: owned by WinMain and passed
// by reference to every routine that reads or changes it.
#ifndef NODAIR_NODAIR_STATE_H
#define NODAIR_NODAIR_STATE_H

#include <windows.h>

#include <string>
#include <vector>

#include "connection_watch.h"
#include "kesto_device.h"
#include "option_rules.h"

struct NodairState {
    // Command-line options, filled once at start.
    std::vector<std::string> recenterKeys;        // one per /keyCenter:, in command-line order
    bool consoleWanted = true;                    // cleared by /noConsole
    InfoRequest infoRequest = InfoRequest::none;  // /? or /version: show it and start nothing

    HANDLE simHandle = nullptr;        // set by the first successful SimConnect_Open
    KestoDevice* headset = nullptr;    // the attached headset object, or null
    _KestoDeviceData headData = {};    // the last polled head attitude
    bool cameraControlEnabled = true;  // the loop drives the view only while true
    bool quitRequested = false;        // the loop ends at its next test
    int keepAlivePeriod = -1;          // seconds; negative while unknown
    DWORD lastKeepAliveTick = 0;       // GetTickCount (ms) of the last keep-alive
    DispatchStreak failedDispatches;   // the current run of failed CallDispatch calls
};

#endif
