// The add-on menu for the failed and the connected headset state.
#ifndef NODAIR_MENU_H
#define NODAIR_MENU_H

#include "nodair_state.h"

// The connected menu when a headset is attached, the failed menu otherwise.
void BuildHeadsetMenu(const NodairState& state);
// The retry item, worded by whether the maker's utility is running.
void BuildFailedMenu(const NodairState& state);
// The re-centre and camera items, and the re-centre keys.
void BuildConnectedMenu(const NodairState& state);

#endif
