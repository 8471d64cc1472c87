#include "sim_events.h"

#include "main_line.h"
#include "menu.h"
#include "messages.h"
#include "sim_ids.h"

namespace {

void RetryHeadset() {
    SimConnect_MenuDeleteItem(simHandle, EVENT_RETRY);
    SimConnect_RemoveClientEvent(simHandle, GROUP_FAILED_MENU, EVENT_RETRY);
    SimConnect_MapClientEventToSimEvent(simHandle, EVENT_WAIT, "");
    SimConnect_MenuAddItem(simHandle, MENU_WAIT, EVENT_WAIT, 0);
    AttachHeadset();  // blocks until the device library answers
    SimConnect_MenuDeleteItem(simHandle, EVENT_WAIT);
    if (headset != nullptr) {
        BuildConnectedMenu();
    } else {
        BuildFailedMenu();
    }
}

void ResetCenter(DWORD data) {
    // The event is mapped only once a headset is attached.
    if (data != 0 || headset == nullptr) {
        return;
    }
    headset->ResetMouseTracking();
    ShowMessage(MSG_RESET_CENTER);
}

void ToggleCamera() {
    cameraControlEnabled = !cameraControlEnabled;
    SimConnect_MenuDeleteItem(simHandle, EVENT_TOGGLE_CAMERA);
    SimConnect_MenuAddItem(simHandle, cameraControlEnabled ? MENU_DISABLE_CAMERA : MENU_ENABLE_CAMERA,
                           EVENT_TOGGLE_CAMERA, 0);
}

void OnEvent(const SIMCONNECT_RECV_EVENT& event) {
    switch (event.uEventID) {
    case EVENT_RETRY:
        RetryHeadset();
        break;
    case EVENT_RESET_CENTER:
        ResetCenter(event.dwData);
        break;
    case EVENT_TOGGLE_CAMERA:
        ToggleCamera();
        break;
    default:  // EVENT_WAIT and unknown ids
        break;
    }
}

}  // namespace

void __stdcall OnSimMessage(SIMCONNECT_RECV* record, DWORD /*size*/, void* /*context*/) {
    switch (record->dwID) {
    case SIMCONNECT_RECV_ID_EXCEPTION: {
        const auto* exception = static_cast<const SIMCONNECT_RECV_EXCEPTION*>(record);
        ShowMessage(exception->dwException == 1 ? MSG_EXCEPTION_ERROR : MSG_EXCEPTION);
        break;
    }
    case SIMCONNECT_RECV_ID_QUIT:
        quitRequested = true;
        break;
    case SIMCONNECT_RECV_ID_EVENT:
        OnEvent(*static_cast<const SIMCONNECT_RECV_EVENT*>(record));
        break;
    default:
        break;
    }
}
