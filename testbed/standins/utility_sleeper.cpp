// Stands in for the headset maker's utility: says it is running, then idles.
#include <windows.h>

#include "standin_support.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, standin::UtilityReadyEventName(GetCurrentProcessId()).c_str());
    if (ready != nullptr) {
        SetEvent(ready);
    }
    Sleep(120000);  // ends by itself should nobody stop it
    if (ready != nullptr) {
        CloseHandle(ready);
    }
    return 0;
}
