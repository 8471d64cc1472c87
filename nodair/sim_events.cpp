#include "sim_events.h"

#include "headset.h"
#include "menu.h"
#include "messages.h"
#include "sim_ids.h"

namespace {

// The state of the DispatchMessages call in progress: the dispatch handler
// is called back with no context of its own.
NodairState* dispatching = nullptr;

// Ignored once a headset is attached (a second click before the menu changed).
void RetryHeadset(NodairState& state) {
    if (state.headset != nullptr) {
        return;
    }
    const HANDLE sim = state.simHandle;
    SimConnect_MenuDeleteItem(sim, EVENT_RETRY);
    SimConnect_RemoveClientEvent(sim, GROUP_FAILED_MENU, EVENT_RETRY);
    SimConnect_MapClientEventToSimEvent(sim, EVENT_WAIT, "");
    SimConnect_MenuAddItem(sim, MENU_WAIT, EVENT_WAIT, MENU_ITEM_DATA);
    AttachHeadset(state);  // blocks until the device library answers
    SimConnect_MenuDeleteItem(sim, EVENT_WAIT);
    BuildHeadsetMenu(state);
}

void ResetCenter(NodairState& state, DWORD data) {
    // The event is mapped only once a headset is attached.
    if (data != RECENTER_DATA || state.headset == nullptr) {
        return;
    }
    state.headset->ResetMouseTracking();
    ShowMessage(MSG_RESET_CENTER);
}

// Ignored without a headset: its menu item exists only once one is attached.
void ToggleCamera(NodairState& state) {
    if (state.headset == nullptr) {
        return;
    }
    state.cameraControlEnabled = !state.cameraControlEnabled;
    SimConnect_MenuDeleteItem(state.simHandle, EVENT_TOGGLE_CAMERA);
    SimConnect_MenuAddItem(state.simHandle, state.cameraControlEnabled ? MENU_DISABLE_CAMERA : MENU_ENABLE_CAMERA,
                           EVENT_TOGGLE_CAMERA, MENU_ITEM_DATA);
}

void OnEvent(NodairState& state, const SIMCONNECT_RECV_EVENT& event) {
    switch (event.uEventID) {
    case EVENT_RETRY:
        RetryHeadset(state);
        break;
    case EVENT_RESET_CENTER:
        ResetCenter(state, event.dwData);
        break;
    case EVENT_TOGGLE_CAMERA:
        ToggleCamera(state);
        break;
    default:  // EVENT_WAIT and unknown ids
        break;
    }
}

// The dispatch handler; size and context are not used.
void __stdcall OnSimMessage(SIMCONNECT_RECV* record, DWORD /*size*/, void* /*context*/) {
    NodairState& state = *dispatching;
    switch (record->dwID) {
    case SIMCONNECT_RECV_ID_EXCEPTION: {
        const auto* exception = static_cast<const SIMCONNECT_RECV_EXCEPTION*>(record);
        ShowMessage(exception->dwException == SIMCONNECT_EXCEPTION_ERROR ? MSG_EXCEPTION_ERROR : MSG_EXCEPTION);
        break;
    }
    case SIMCONNECT_RECV_ID_QUIT:
        state.quitRequested = true;
        break;
    case SIMCONNECT_RECV_ID_EVENT:
        OnEvent(state, *static_cast<const SIMCONNECT_RECV_EVENT*>(record));
        break;
    default:
        break;
    }
}

}  // namespace

HRESULT DispatchMessages(NodairState& state) {
    dispatching = &state;
    const HRESULT result = SimConnect_CallDispatch(state.simHandle, OnSimMessage, nullptr);
    dispatching = nullptr;
    return result;
}
