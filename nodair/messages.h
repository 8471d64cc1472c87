// Every text Nodair writes, and the routine that writes it.
#ifndef NODAIR_MESSAGES_H
#define NODAIR_MESSAGES_H

inline constexpr wchar_t MSG_SIM_RETRYING[] = L"Could not connect to Flight Simulator. Re-trying in 10 seconds.\n";
inline constexpr wchar_t MSG_SIM_CONNECTED[] = L"Connected to Flight Simulator.\n";
inline constexpr wchar_t MSG_HEADSET_CONNECTED[] = L"Connected to headset.\n";
inline constexpr wchar_t MSG_HEADSET_FAILED[] =
    L"Could not connect to headset. Re-try connecting later through add-on menu.\n";
inline constexpr wchar_t MSG_RESET_CENTER[] = L"Reset headset center\n";
inline constexpr wchar_t MSG_EXCEPTION_ERROR[] = L"Exception error\n";
inline constexpr wchar_t MSG_EXCEPTION[] = L"Exception\n";
inline constexpr wchar_t MSG_SIM_LOST[] = L"Lost the connection to Flight Simulator. Closing.\n";

// Writes text to the console (if any) and then to the debugger output.
// Failures of either are dropped.
void ShowMessage(const wchar_t* text);

#endif
