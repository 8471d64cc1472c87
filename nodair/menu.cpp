#include "menu.h"

#include "main_line.h"
#include "options.h"
#include "sim_connect.h"
#include "sim_ids.h"
#include "utility_process.h"

void BuildFailedMenu() {
    SimConnect_MapClientEventToSimEvent(simHandle, EVENT_RETRY, "");
    const DWORD utility = FindUtilityProcess();
    SimConnect_MenuAddItem(simHandle, utility != 0 ? MENU_RETRY_UTILITY_RUNNING : MENU_RETRY, EVENT_RETRY, 0);
    SimConnect_AddClientEventToNotificationGroup(simHandle, GROUP_FAILED_MENU, EVENT_RETRY, FALSE);
    SimConnect_SetNotificationGroupPriority(simHandle, GROUP_FAILED_MENU, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

void BuildConnectedMenu() {
    SimConnect_MapClientEventToSimEvent(simHandle, EVENT_RESET_CENTER, "");
    SimConnect_MapClientEventToSimEvent(simHandle, EVENT_TOGGLE_CAMERA, "");
    SimConnect_MenuAddItem(simHandle, MENU_RESET_CENTER, EVENT_RESET_CENTER, 0);
    SimConnect_MenuAddItem(simHandle, MENU_DISABLE_CAMERA, EVENT_TOGGLE_CAMERA, 0);
    SimConnect_AddClientEventToNotificationGroup(simHandle, GROUP_CONNECTED_MENU, EVENT_RESET_CENTER, FALSE);
    SimConnect_AddClientEventToNotificationGroup(simHandle, GROUP_CONNECTED_MENU, EVENT_TOGGLE_CAMERA, FALSE);
    SimConnect_SetNotificationGroupPriority(simHandle, GROUP_CONNECTED_MENU, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
    for (const std::string& key : recenterKeys) {
        SimConnect_MapInputEventToClientEvent(simHandle, INPUT_RECENTER, key.c_str(), EVENT_RESET_CENTER, 0,
                                              SIMCONNECT_UNUSED, 0, FALSE);
        SimConnect_SetInputGroupState(simHandle, INPUT_RECENTER, SIMCONNECT_STATE_ON);
    }
}
