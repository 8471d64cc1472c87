// Nodair's main line: module-level state, connection, headset, loop.
#ifndef NODAIR_MAIN_LINE_H
#define NODAIR_MAIN_LINE_H

#include <windows.h>

#include "kesto_device.h"

extern HANDLE simHandle;
extern KestoDevice* headset;
extern _KestoDeviceData headData;
extern bool cameraControlEnabled;
extern bool quitRequested;
extern int keepAlivePeriod;       // seconds; negative while unknown
extern DWORD lastKeepAliveTick;   // GetTickCount of the last keep-alive

// Returns once simHandle holds an open connection, retrying every 10 s.
void OpenSimConnection();
// Creates the headset object unless there is one, and reports the outcome.
void AttachHeadset();
// Runs until the simulator quits.
void RunTrackingLoop();
// Destroys the headset, then closes the connection.
void ShutDown();

#endif
