// The add-on menu for the failed and the connected headset state.
#ifndef NODAIR_MENU_H
#define NODAIR_MENU_H

// The retry item, worded by whether the maker's utility is running.
void BuildFailedMenu();
// The re-centre and camera items, and the re-centre keys.
void BuildConnectedMenu();

#endif
