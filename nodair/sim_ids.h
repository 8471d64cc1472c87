// Identifiers Nodair gives the simulator, and its add-on menu texts.
#ifndef NODAIR_SIM_IDS_H
#define NODAIR_SIM_IDS_H

#include <windows.h>

enum ClientEvent : DWORD {
    EVENT_RETRY = 0,
    EVENT_WAIT = 1,
    EVENT_RESET_CENTER = 2,
    EVENT_TOGGLE_CAMERA = 3,
};

enum NotificationGroup : DWORD {
    GROUP_FAILED_MENU = 0,
    GROUP_CONNECTED_MENU = 1,
};

enum InputGroup : DWORD {
    INPUT_RECENTER = 0,
};

// Data of every menu item, and the down value of every re-centre key:
// EVENT_RESET_CENTER re-centres only with this data.
const DWORD MENU_ITEM_DATA = 0;
const DWORD RECENTER_DATA = 0;

inline constexpr char MENU_RETRY_UTILITY_RUNNING[] =
    "Halvex Connection Failed (Shutdown Halvex Software Utility!), Click To Try Again ";
inline constexpr char MENU_RETRY[] = "Halvex Connection Failed, Click To Try Again";
inline constexpr char MENU_WAIT[] = "Trying to connect to Halvex. Please wait...";
inline constexpr char MENU_RESET_CENTER[] = "Reset Halvex Center";
inline constexpr char MENU_DISABLE_CAMERA[] = "Disable Halvex Camera Control";
inline constexpr char MENU_ENABLE_CAMERA[] = "Enable Halvex Camera Control";

#endif
