/*
 * Runs Nodair's working cycle: poll the head, send the view, keep the headset awake, dispatch
 * simulator messages, sleep. Dispatching goes on without a headset or with the camera off, so
 * connection loss is still noticed then. The loop ends through quitRequested in the shared state,
 * which WatchConnection sets once dispatches have failed for long enough.
 */
#include "main_line.h"

#include "camera_attitude.h"
#include "connection_watch.h"
#include "headset.h"
#include "keep_alive.h"
#include "messages.h"
#include "sim_connect.h"
#include "sim_events.h"

namespace {

const DWORD RETRY_INTERVAL_MS = 10000;
const DWORD CYCLE_SLEEP_MS = 20;

HRESULT TryOpen(NodairState& state) { return SimConnect_Open(&state.simHandle, "Nodair", nullptr, 0, nullptr, 0); }

// A poll that converts to a non-finite angle leaves the view as it is.
void UpdateCamera(NodairState& state) {
    state.headset->PollHeadTrackerRawData(&state.headData);
    const CameraAttitude view = CameraAttitudeFromHead(state.headData.yaw, state.headData.pitch, state.headData.roll);
    if (IsSendable(view)) {
        SimConnect_CameraSetRelative6DOF(state.simHandle, 0.0f, 0.0f, 0.0f, view.pitch, view.bank, view.heading);
    }
}

void KeepHeadsetAwake(NodairState& state) {
    // An unknown period is asked for again on each call, and until it is known KeepAliveDue is
    // true every time. A period of 10 seconds makes the next keep-alive due after more than 5000
    // ms.
    if (state.keepAlivePeriod < 0) {
        state.headset->GetProperty(KESTO_DISPLAY_DEFAULT, KESTO_PROPERTY_KEEP_ALIVE_PERIOD, &state.keepAlivePeriod);
    }
    const DWORD now = GetTickCount();
    if (KeepAliveDue(now, state.lastKeepAliveTick, state.keepAlivePeriod)) {
        state.headset->KeepAlive();
        state.lastKeepAliveTick = now;
    }
}

// The simulator gone without its quit message: shut down as at that message.
void WatchConnection(NodairState& state, HRESULT dispatched) {
    // One success ends the run of failures. If the first failure is at tick 1000 and no dispatch
    // succeeds after it, the first failure at tick 11000 or later requests the quit.
    if (SUCCEEDED(dispatched)) {
        NoteDispatchSucceeded(state.failedDispatches);
    } else if (NoteDispatchFailed(state.failedDispatches, GetTickCount())) {
        ShowMessage(MSG_SIM_LOST);
        state.quitRequested = true;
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
        WatchConnection(state, DispatchMessages(state));
        // Limits the loop to roughly 50 cycles a second at most and gives up the processor in
        // between.
        Sleep(CYCLE_SLEEP_MS);
    }
}

void ShutDown(NodairState& state) {
    ReleaseHeadset(state);
    SimConnect_Close(state.simHandle);
}
