#include "main_line.h"

#include "keep_alive.h"
#include "messages.h"
#include "sim_connect.h"
#include "sim_degrees.h"
#include "sim_events.h"

HANDLE simHandle = nullptr;
KestoDevice* headset = nullptr;
_KestoDeviceData headData = {};
bool cameraControlEnabled = true;
bool quitRequested = false;
int keepAlivePeriod = -1;
DWORD lastKeepAliveTick = 0;

namespace {

const DWORD RETRY_INTERVAL_MS = 10000;
const DWORD CYCLE_SLEEP_MS = 20;

HRESULT TryOpen() {
    return SimConnect_Open(&simHandle, "Nodair", nullptr, 0, nullptr, 0);
}

void UpdateCamera() {
    headset->PollHeadTrackerRawData(&headData);
    const float heading = ToSimDegrees(-headData.yaw);
    const float bank = ToSimDegrees(-headData.roll);
    const float pitch = ToSimDegrees(headData.pitch);
    SimConnect_CameraSetRelative6DOF(simHandle, 0.0f, 0.0f, 0.0f, pitch, bank, heading);
}

void KeepHeadsetAwake() {
    if (keepAlivePeriod < 0) {
        headset->GetProperty(static_cast<_KestoDisplayType>(0), static_cast<_KestoProperty>(3), &keepAlivePeriod);
    }
    const DWORD now = GetTickCount();
    if (KeepAliveDue(now, lastKeepAliveTick, keepAlivePeriod)) {
        headset->KeepAlive();
        lastKeepAliveTick = now;
    }
}

}  // namespace

void OpenSimConnection() {
    HRESULT result = TryOpen();
    while (result < 0) {
        ShowMessage(MSG_SIM_RETRYING);
        Sleep(RETRY_INTERVAL_MS);
        result = TryOpen();
    }
    ShowMessage(MSG_SIM_CONNECTED);
}

void AttachHeadset() {
    if (headset != nullptr) {
        return;
    }
    // The class's operator new is non-throwing, so a null result skips the
    // constructor and leaves headset null.
    headset = new KestoDevice;
    ShowMessage(headset != nullptr ? MSG_HEADSET_CONNECTED : MSG_HEADSET_FAILED);
}

void RunTrackingLoop() {
    while (!quitRequested) {
        if (headset != nullptr && cameraControlEnabled) {
            UpdateCamera();
            KeepHeadsetAwake();
        }
        SimConnect_CallDispatch(simHandle, OnSimMessage, nullptr);
        Sleep(CYCLE_SLEEP_MS);
    }
}

void ShutDown() {
    if (headset != nullptr) {
        delete headset;  // the destructor, then the class's operator delete
        headset = nullptr;
    }
    SimConnect_Close(simHandle);
}
