// Test equipment shared by the stand-in libraries: the scenario file named
// by NODAIR_SCENARIO, the call log named by NODAIR_CALL_LOG (both Windows
// paths), import patching and the utility process the scenario may start.
#ifndef NODAIR_STANDIN_SUPPORT_H
#define NODAIR_STANDIN_SUPPORT_H

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace standin {

// A word that may begin an owner's scenario lines, and how many words at
// least follow it on the line.
struct ScenarioKeyword {
    const char* name;
    size_t minimumArguments;
};

// The words of every scenario line whose first word is owner, without it,
// in file order. Text after '#' is a comment; a quoted word may hold blanks.
// Without NODAIR_SCENARIO there are none. A file that cannot be read, a line
// whose first word is not a stand-in's ("sim", "headset", "run"), an
// unclosed quote, or an owner's line whose next word is not one of keywords
// or has too few words after it stops the process (Fail).
std::vector<std::vector<std::string>> ScenarioLines(const char* owner, std::initializer_list<ScenarioKeyword> keywords);

// Stops the process with exit code 3 after writing "stand-in stopped:
// MESSAGE" to standard error and "standin STOPPED MESSAGE" to the call log.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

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

// The process's handles, counted in the system's handle list (under Wine
// GetProcessHandleCount gives 0), and the bytes in use in all its heaps.
unsigned long ProcessHandles();
unsigned long HeapBytesInUse();

// A whole number as strtoul reads it (decimal, 0x hexadecimal, 0 octal) up
// to 0xFFFFFFFF, and nothing else; anything else stops the process (Fail).
unsigned long ParseNumber(const std::string& text);
// A finite decimal number, and nothing else; anything else stops the process.
float ParseReal(const std::string& text);

}  // namespace standin

#endif
