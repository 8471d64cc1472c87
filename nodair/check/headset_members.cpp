/*
 * Holds the export names that the library check and the probe look up.
 */
#include "headset_members.h"

// Indexed by HeadsetMember, so the order must follow that enum; the compiler would not notice two
// swapped names.
const char* const HEADSET_MEMBER_NAMES[MEMBER_COUNT] = {
    "??2KestoDevice@@SAPAXI@Z",
    "??3KestoDevice@@SAXPAX@Z",
    "??0KestoDevice@@QAE@XZ",
    "??1KestoDevice@@QAE@XZ",
    "?PollHeadTrackerRawData@KestoDevice@@QAEJPAU_KestoDeviceData@@@Z",
    "?GetProperty@KestoDevice@@QAEJW4_KestoDisplayType@@W4_KestoProperty@@PAH@Z",
    "?KeepAlive@KestoDevice@@QAEJXZ",
    "?ResetMouseTracking@KestoDevice@@QAEJXZ",
};

// The 11 is the length of "KestoDevice", as GCC's name scheme writes it.
const char GCC_MEMBER_PREFIX[] = "_ZN11KestoDevice";

const char HEADSET_LAST_ERROR_EXPORT[] = "KestoDevice_LastErrorText";
