// Every text Nodair writes, and the routine that writes it.
#ifndef NODAIR_MESSAGES_H
#define NODAIR_MESSAGES_H

#include "orvo_project_version.h"

inline constexpr wchar_t MSG_SIM_RETRYING[] = L"Could not connect to Flight Simulator. Re-trying in 10 seconds.\n";
inline constexpr wchar_t MSG_SIM_CONNECTED[] = L"Connected to Flight Simulator.\n";
inline constexpr wchar_t MSG_HEADSET_CONNECTED[] = L"Connected to headset.\n";
inline constexpr wchar_t MSG_HEADSET_FAILED[] =
    L"Could not connect to headset. Re-try connecting later through add-on menu.\n";
inline constexpr wchar_t MSG_RESET_CENTER[] = L"Reset headset center\n";
inline constexpr wchar_t MSG_EXCEPTION_ERROR[] = L"Exception error\n";
inline constexpr wchar_t MSG_EXCEPTION[] = L"Exception\n";
inline constexpr wchar_t MSG_SIM_LOST[] = L"Lost the connection to Flight Simulator. Closing.\n";

// Shown for /version and /?, instead of starting.
inline constexpr wchar_t MSG_VERSION[] = L"Nodair " ORVO_PROJECT_VERSION_W L"\n";
inline constexpr wchar_t MSG_USAGE[] =
    L"Nodair " ORVO_PROJECT_VERSION_W L": head tracking for Microsoft Flight Simulator X.\n"
    L"Usage: Nodair.exe [/keyCenter:KEY]... [/noConsole]\n"
    L"  /keyCenter:KEY  binds the simulator key definition KEY (e.g. shift+r) to\n"
    L"                  re-centring the headset; once per key\n"
    L"  /noConsole      no console window; the messages go to the debugger output\n"
    L"  /?              shows this text, /version the version; then Nodair ends\n"
    L"Nodair connects to the simulator (again every 10 seconds until it answers)\n"
    L"and to the headset, moves the view with the head and ends when the simulator\n"
    L"quits. It writes no files. Exit code: 0.\n";

// Writes text to the console (if any) and then to the debugger output.
// Failures of either are dropped.
void ShowMessage(const wchar_t* text);

#endif
