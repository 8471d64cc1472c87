#include "main_line.h"

#include "headset.h"
#include "keep_alive.h"
#include "messages.h"
#include "sim_connect.h"
#include "sim_degrees.h"
#include "sim_events.h"

namespace {

const DWORD RETRY_INTERVAL_MS = 10000;
const DWORD CYCLE_SLEEP_MS = 20;

HRESULT TryOpen(NodairState& state) {
    return SimConnect_Open(&state.simHandle, "Nodair", nullptr, 0, nullptr, 0);
}

void UpdateCamera(NodairState& state) {
    state.headset->PollHeadTrackerRawData(&state.headData);
    const float heading = ToSimDegrees(-state.headData.yaw);
    const float bank = ToSimDegrees(-state.headData.roll);
    const float pitch = ToSimDegrees(state.headData.pitch);
    SimConnect_CameraSetRelative6DOF(state.simHandle, 0.0f, 0.0f, 0.0f, pitch, bank, heading);
}

void KeepHeadsetAwake(NodairState& state) {
    if (state.keepAlivePeriod < 0) {
        state.headset->GetProperty(KESTO_DISPLAY_DEFAULT, KESTO_PROPERTY_KEEP_ALIVE_PERIOD, &state.keepAlivePeriod);
    }
    const DWORD now = GetTickCount();
    if (KeepAliveDue(now, state.lastKeepAliveTick, state.keepAlivePeriod)) {
        state.headset->KeepAlive();
        state.lastKeepAliveTick = now;
    }
}

}  // namespace

void OpenSimConnection(NodairState& state) {
    HRESULT result = TryOpen(state);
    while (result < 0) {
        ShowMessage(MSG_SIM_RETRYING);
        Sleep(RETRY_INTERVAL_MS);
        result = TryOpen(state);
    }
    ShowMessage(MSG_SIM_CONNECTED);
}

void RunTrackingLoop(NodairState& state) {
    while (!state.quitRequested) {
        if (state.headset != nullptr && state.cameraControlEnabled) {
            UpdateCamera(state);
            KeepHeadsetAwake(state);
        }
        DispatchMessages(state);
        Sleep(CYCLE_SLEEP_MS);
    }
}

void ShutDown(NodairState& state) {
    ReleaseHeadset(state);
    SimConnect_Close(state.simHandle);
}
