// Test equipment shared by the stand-in libraries: the scenario file named
// by NODAIR_SCENARIO, the call log named by NODAIR_CALL_LOG (both Windows
// paths), import patching and the utility process the scenario may start.
#ifndef NODAIR_STANDIN_SUPPORT_H
#define NODAIR_STANDIN_SUPPORT_H

#include <windows.h>

#include <string>
#include <vector>

namespace standin {

// The words of every scenario line whose first word is owner, without it,
// in file order. Text after '#' is a comment.
std::vector<std::vector<std::string>> ScenarioLines(const char* owner);

// Appends one line to the call log (no-op without a log).
void Log(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Escapes a string for the log: quoted, with \n, \r, \t, \\, \" and \xNN.
std::string Quote(const char* text);

// Replaces the named import of the program's main module; false if absent.
bool PatchProgramImport(const char* function, void* replacement);

// Starts the utility stand-in and waits until it runs; returns its process
// handle or null. StopProcess ends it and waits until it is gone.
HANDLE StartUtilityProcess(const std::string& path);
void StopProcess(HANDLE process);

// The named event a utility stand-in sets once it is running.
std::wstring UtilityReadyEventName(DWORD processId);

unsigned long ParseNumber(const std::string& text);

}  // namespace standin

#endif
