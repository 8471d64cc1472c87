/*
 * Registers the add-on menu items with the simulator, choosing the set by whether a headset is
 * attached. Each item rests on a client event, which is mapped first, then tied to the menu text,
 * then put in a notification group with a priority, so that Nodair is notified when the item is
 * chosen.
 */
#include "menu.h"

#include "sim_connect.h"
#include "sim_ids.h"
#include "utility_process.h"

void BuildHeadsetMenu(const NodairState& state) {
    if (state.headset != nullptr) {
        BuildConnectedMenu(state);
    } else {
        BuildFailedMenu(state);
    }
}

void BuildFailedMenu(const NodairState& state) {
    const HANDLE sim = state.simHandle;
    SimConnect_MapClientEventToSimEvent(sim, EVENT_RETRY, "");
    // The wording is fixed when the item is added; a utility started or closed later does not
    // change it until this menu is built again.
    const DWORD utility = FindUtilityProcess();
    SimConnect_MenuAddItem(sim, utility != 0 ? MENU_RETRY_UTILITY_RUNNING : MENU_RETRY, EVENT_RETRY, MENU_ITEM_DATA);
    SimConnect_AddClientEventToNotificationGroup(sim, GROUP_FAILED_MENU, EVENT_RETRY, FALSE);
    SimConnect_SetNotificationGroupPriority(sim, GROUP_FAILED_MENU, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

void BuildConnectedMenu(const NodairState& state) {
    const HANDLE sim = state.simHandle;
    SimConnect_MapClientEventToSimEvent(sim, EVENT_RESET_CENTER, "");
    SimConnect_MapClientEventToSimEvent(sim, EVENT_TOGGLE_CAMERA, "");
    SimConnect_MenuAddItem(sim, MENU_RESET_CENTER, EVENT_RESET_CENTER, MENU_ITEM_DATA);
    SimConnect_MenuAddItem(sim, MENU_DISABLE_CAMERA, EVENT_TOGGLE_CAMERA, MENU_ITEM_DATA);
    SimConnect_AddClientEventToNotificationGroup(sim, GROUP_CONNECTED_MENU, EVENT_RESET_CENTER, FALSE);
    SimConnect_AddClientEventToNotificationGroup(sim, GROUP_CONNECTED_MENU, EVENT_TOGGLE_CAMERA, FALSE);
    SimConnect_SetNotificationGroupPriority(sim, GROUP_CONNECTED_MENU, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
    for (const std::string& key : state.recenterKeys) {
        // Each key raises the same event as the menu item, told apart by RECENTER_DATA.
        // SIMCONNECT_UNUSED leaves the key's release without an event.
        SimConnect_MapInputEventToClientEvent(sim, INPUT_RECENTER, key.c_str(), EVENT_RESET_CENTER, RECENTER_DATA,
                                              SIMCONNECT_UNUSED, 0, FALSE);
        SimConnect_SetInputGroupState(sim, INPUT_RECENTER, SIMCONNECT_STATE_ON);
    }
}
