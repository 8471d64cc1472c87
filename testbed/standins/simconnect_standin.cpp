// Simulator stand-in: SimConnect.dll with the client library's interface.
// It logs every call on one line, fails SimConnect_Open a scripted number of
// times, delivers scripted records from SimConnect_CallDispatch and fails
// scripted CallDispatch calls, as when the simulator has gone.
//
// It reads the scenario lines whose first word is "sim"; their grammar is in
// testbed/nodair/scenarios/README.md.
// The program's AllocConsole calls are always logged (and carried out).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim_connect.h"
#include "standin_support.h"

namespace {

// Plays the simulator's side of the connection from the scenario. Load turns the scenario lines
// into file-level state once; after that SimConnect_Open and SimConnect_CallDispatch drive
// everything. The first successful Open runs the actions of step 0, and the nth CallDispatch runs
// those of step n, handing records to the program's handler from inside that call. The other
// exported calls leave a log line and succeed, with little or no effect on what is delivered.
// Utility processes started by actions are held until an action, Close or the unloading of the DLL
// stops them.
struct Action {
    unsigned long step;
    std::vector<std::string> words;
};

struct FailedDispatches {
    // CallDispatch calls count from 1: first 3 with count 2 fails calls 3 and 4.
    unsigned long first;
    unsigned long count;  // 0: every call from first on
};

HANDLE const CONNECTION = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5C0));

bool loaded = false;
// How many Open calls fail, counted from the first one.
unsigned long openFailures = 0;
unsigned long openCalls = 0;
bool connected = false;
unsigned long dispatchCalls = 0;
std::vector<FailedDispatches> failedDispatches;
std::vector<Action> actions;
// Handles of the utility processes still to be stopped.
std::vector<HANDLE> utilities;

bool virtualClock = false;
// Stands still until the program sleeps or an "advance" action runs.
DWORD virtualTick = 0;

// 0 means no timed quit, and no statistics line in Close.
DWORD quitAfterMs = 0;
DWORD openedAt = 0;
unsigned long cameraUpdates = 0;
bool quitSent = false;

DWORD WINAPI VirtualGetTickCount() { return virtualTick; }

// Returns at once and moves the clock instead: a Sleep of 10 at tick 500 leaves it at 510.
void WINAPI VirtualSleep(DWORD ms) {
    standin::Log("kernel32 Sleep %lu", static_cast<unsigned long>(ms));
    virtualTick += ms;
}

BOOL WINAPI LoggedAllocConsole() {
    standin::Log("kernel32 AllocConsole");
    return AllocConsole();
}

void Load() {
    // Both DllMain and SimConnect_Open call this; only the first call reads the scenario, so
    // counters are not set twice.
    if (loaded) return;
    loaded = true;
    for (const auto& words : standin::ScenarioLines(
             "sim", {{"open_failures", 1}, {"dispatch_fails", 1}, {"clock", 1}, {"at", 2}, {"quit_after_ms", 1}})) {
        if (words.size() >= 2 && words[0] == "open_failures") {
            openFailures = standin::ParseNumber(words[1]);
        } else if (words.size() >= 2 && words[0] == "dispatch_fails") {
            // Without a second number the count is 0, so the failures never end.
            const unsigned long count = words.size() >= 3 ? standin::ParseNumber(words[2]) : 0;
            failedDispatches.push_back({standin::ParseNumber(words[1]), count});
        } else if (words.size() >= 2 && words[0] == "clock") {
            virtualClock = true;
            virtualTick = standin::ParseNumber(words[1]);
        } else if (words.size() >= 3 && words[0] == "at") {
            // Keeps the words after the step number: "at 3 event 0 7" becomes step 3 with the
            // words event, 0 and 7. The size test above guarantees at least one word, which
            // RunAction relies on.
            actions.push_back(
                {standin::ParseNumber(words[1]), std::vector<std::string>(words.begin() + 2, words.end())});
        } else if (words.size() >= 2 && words[0] == "quit_after_ms") {
            quitAfterMs = standin::ParseNumber(words[1]);
        }
    }
    standin::PatchProgramImport("AllocConsole", reinterpret_cast<void*>(&LoggedAllocConsole));
    if (virtualClock) {
        const bool tick = standin::PatchProgramImport("GetTickCount", reinterpret_cast<void*>(&VirtualGetTickCount));
        const bool sleep = standin::PatchProgramImport("Sleep", reinterpret_cast<void*>(&VirtualSleep));
        // The virtual clock needs both calls replaced. With one alone, sleeping and the time read
        // would no longer agree, so the log says so and the run goes on.
        if (!tick || !sleep) standin::Log("sim CLOCK NOT PATCHED");
    }
}

// Even the right handle is logged as BAD-HANDLE before the first successful Open and after Close.
const char* HandleText(HANDLE handle) { return connected && handle == CONNECTION ? "h" : "BAD-HANDLE"; }

unsigned long Pointer(const void* p) { return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(p)); }

// Words left out of the scenario line read as 0.
unsigned long Number(const std::vector<std::string>& words, size_t i) {
    return i < words.size() ? standin::ParseNumber(words[i]) : 0;
}

// The size comes from the caller because record is passed as its base type, whose sizeof would
// leave out the fields of an event or exception. Records live on the sender's stack, so the
// handler must not keep the pointer.
void Deliver(SIMCONNECT_RECV* record, DWORD size, DispatchProc handler, void* context) {
    record->dwSize = size;
    record->dwVersion = 1;
    if (handler != nullptr) handler(record, size, context);
}

// The process's handles counted in the system's handle list (under Wine,
// GetProcessHandleCount gives 0), private committed memory from the address
// space, bytes in use in every heap, and the working set.
void LogResources() {
    const unsigned long handles = standin::ProcessHandles();

    unsigned long privateBytes = 0;
    MEMORY_BASIC_INFORMATION region = {};
    // Steps from region to region; VirtualQuery returns 0 for an address beyond the range it can
    // describe, which ends the walk.
    for (ULONG_PTR address = 0; VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof(region)) != 0;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) privateBytes += region.RegionSize;
        const ULONG_PTR next = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
        // If the last region ends at the very top, the sum wraps: in 32 bits 0xFFFF0000 + 0x10000
        // gives 0, and without this test the walk would start over.
        if (next <= address) break;  // the top of the address space
        address = next;
    }

    const unsigned long heapBytes = standin::HeapBytesInUse();

    PROCESS_MEMORY_COUNTERS memory = {};
    // GetProcessMemoryInfo requires the structure's size to be filled in first.
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    standin::Log("sim resources handles=%lu private_bytes=%lu heap_bytes=%lu working_set=%lu", handles, privateBytes,
                 heapBytes, static_cast<unsigned long>(memory.WorkingSetSize));
}

bool DispatchFails(unsigned long call) {
    for (const FailedDispatches& failed : failedDispatches) {
        // The call >= first test comes first so that the unsigned subtraction cannot wrap. With
        // first 3 and count 2, call 4 gives 1 and fails, call 5 gives 2 and does not.
        if (call >= failed.first && (failed.count == 0 || call - failed.first < failed.count)) return true;
    }
    return false;
}

// The actions that hand a record to the handler. The others, such as starting a utility or
// advancing the clock, run even in a failing CallDispatch.
bool IsRecord(const std::string& what) {
    return what == "event" || what == "exception" || what == "quit" || what == "record";
}

// With deliver false (a failing CallDispatch) records are not delivered.
void RunAction(const std::vector<std::string>& words, DispatchProc handler, void* context, bool deliver = true) {
    const std::string& what = words[0];
    if (!deliver && IsRecord(what)) {
        standin::Log("sim not delivered: %s", what.c_str());
    } else if (what == "event") {
        SIMCONNECT_RECV_EVENT record = {};
        record.dwID = SIMCONNECT_RECV_ID_EVENT;
        record.uGroupID = Number(words, 1);
        record.uEventID = Number(words, 2);
        record.dwData = Number(words, 3);
        standin::Log("sim deliver event group=%lu id=%lu data=%lu", record.uGroupID, record.uEventID, record.dwData);
        Deliver(&record, sizeof(record), handler, context);
    } else if (what == "exception") {
        SIMCONNECT_RECV_EXCEPTION record = {};
        record.dwID = SIMCONNECT_RECV_ID_EXCEPTION;
        record.dwException = Number(words, 1);
        standin::Log("sim deliver exception %lu", record.dwException);
        Deliver(&record, sizeof(record), handler, context);
    } else if (what == "quit") {
        SIMCONNECT_RECV record = {};
        record.dwID = SIMCONNECT_RECV_ID_QUIT;
        standin::Log("sim deliver quit");
        Deliver(&record, sizeof(record), handler, context);
    } else if (what == "record") {
        // All 64 bytes are delivered and given as dwSize, so a handler that reads more than the
        // header for this kind finds zeros.
        DWORD buffer[16] = {};  // zeroed room for any kind's fields
        auto* record = reinterpret_cast<SIMCONNECT_RECV*>(buffer);
        record->dwID = Number(words, 1);
        standin::Log("sim deliver record kind=%lu", record->dwID);
        Deliver(record, sizeof(buffer), handler, context);
    } else if (what == "start_utility" && words.size() >= 2) {
        // A start_utility without a program name does not reach this branch and is logged as an
        // unknown action.
        HANDLE process = standin::StartUtilityProcess(words[1]);
        standin::Log("sim start_utility %s", process != nullptr ? "running" : "FAILED");
        if (process != nullptr) utilities.push_back(process);
    } else if (what == "stop_utility") {
        for (HANDLE process : utilities) standin::StopProcess(process);
        utilities.clear();
        standin::Log("sim stop_utility");
    } else if (what == "resources") {
        LogResources();
    } else if (what == "advance") {
        // The program notices this only with a "clock" line in the scenario, as its GetTickCount
        // is not replaced otherwise.
        virtualTick += Number(words, 1);
        standin::Log("sim advance %lu", Number(words, 1));
    } else {
        standin::Log("sim UNKNOWN ACTION %s", what.c_str());
    }
}

// Actions sharing a step run in the order of their scenario lines.
void RunStep(unsigned long step, DispatchProc handler, void* context, bool deliver = true) {
    for (const Action& action : actions) {
        if (action.step == step) RunAction(action.words, handler, context, deliver);
    }
}

}  // namespace

extern "C" {

HRESULT __stdcall SimConnect_Open(HANDLE* phSimConnect, const char* szName, HWND hWnd, DWORD UserEventWin32,
                                  HANDLE hEventHandle, DWORD ConfigIndex) {
    Load();
    ++openCalls;
    // With open_failures 2, calls 1 and 2 fail and call 3 succeeds.
    const bool fail = openCalls <= openFailures;
    standin::Log("sim Open name=%s hwnd=%lu user_event=%lu event_handle=%lu config=%lu -> %s",
                 standin::Quote(szName != nullptr ? szName : "(null)").c_str(), Pointer(hWnd), UserEventWin32,
                 Pointer(hEventHandle), ConfigIndex, fail ? "E_FAIL" : "S_OK");
    if (fail) {
        if (phSimConnect != nullptr) *phSimConnect = nullptr;
        return E_FAIL;
    }
    if (phSimConnect != nullptr) *phSimConnect = CONNECTION;
    // A further Open while connected returns the same handle without repeating step 0. Close
    // clears the flag, so an Open after it runs step 0 again and restarts the time for
    // quit_after_ms.
    if (!connected) {
        connected = true;
        openedAt = GetTickCount();
        // There is no handler yet: a record scripted for step 0 is logged but reaches nobody.
        RunStep(0, nullptr, nullptr);
    }
    return S_OK;
}

HRESULT __stdcall SimConnect_Close(HANDLE hSimConnect) {
    standin::Log("sim Close %s", HandleText(hSimConnect));
    if (quitAfterMs != 0) {
        FILETIME created, exited, kernel, user;
        GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
        const auto ticks = [](const FILETIME& t) {
            // The high half is widened before the shift, as shifting a 32-bit value by 32 is
            // undefined.
            return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        // Process times count units of 100 ns, so 10000 make a millisecond: 25,000,000 units print
        // as 2500.
        standin::Log("sim stats camera_updates=%lu elapsed_ms=%lu cpu_user_ms=%llu cpu_kernel_ms=%llu", cameraUpdates,
                     static_cast<unsigned long>(GetTickCount() - openedAt), ticks(user) / 10000, ticks(kernel) / 10000);
    }
    for (HANDLE process : utilities) standin::StopProcess(process);
    utilities.clear();
    connected = false;
    return S_OK;
}

HRESULT __stdcall SimConnect_CallDispatch(HANDLE hSimConnect, DispatchProc pfcnDispatch, void* pContext) {
    // Counted over the whole run, not per connection, so the step numbers go on after a reconnect.
    ++dispatchCalls;
    const bool fail = DispatchFails(dispatchCalls);
    standin::Log("sim CallDispatch %s #%lu context=%lu%s", HandleText(hSimConnect), dispatchCalls, Pointer(pContext),
                 fail ? " -> E_FAIL" : "");
    // The step's actions run in a failing call too, but its records are then only logged as not
    // delivered.
    RunStep(dispatchCalls, pfcnDispatch, pContext, !fail);
    if (fail) {
        return E_FAIL;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    if (quitAfterMs != 0 && !quitSent && GetTickCount() - openedAt >= quitAfterMs) {
        // Set before delivery, so a handler that calls CallDispatch again does not get a second
        // quit.
        quitSent = true;
        RunAction({"quit"}, pfcnDispatch, pContext);
    }
    return S_OK;
}

HRESULT __stdcall SimConnect_CameraSetRelative6DOF(HANDLE hSimConnect, float fDeltaX, float fDeltaY, float fDeltaZ,
                                                   float fPitchDeg, float fBankDeg, float fHeadingDeg) {
    // Reported by Close as camera_updates; calls with a bad handle count too.
    ++cameraUpdates;
    // 17 significant digits are enough to recover the passed values exactly from the log.
    standin::Log("sim CameraSetRelative6DOF %s delta=%.17g,%.17g,%.17g pitch=%.17g bank=%.17g heading=%.17g",
                 HandleText(hSimConnect), fDeltaX, fDeltaY, fDeltaZ, fPitchDeg, fBankDeg, fHeadingDeg);
    return S_OK;
}

// As in the calls below, a bad handle shows up in the log but the call still succeeds. The mapping
// is not kept.
HRESULT __stdcall SimConnect_MapClientEventToSimEvent(HANDLE hSimConnect, DWORD EventID, const char* EventName) {
    standin::Log("sim MapClientEventToSimEvent %s event=%lu name=%s", HandleText(hSimConnect), EventID,
                 standin::Quote(EventName != nullptr ? EventName : "(null)").c_str());
    return S_OK;
}

// The item is not remembered: choosing it has to be scripted as an event action carrying the same
// event id.
HRESULT __stdcall SimConnect_MenuAddItem(HANDLE hSimConnect, const char* szMenuItem, DWORD MenuEventID, DWORD dwData) {
    standin::Log("sim MenuAddItem %s text=%s event=%lu data=%lu", HandleText(hSimConnect),
                 standin::Quote(szMenuItem != nullptr ? szMenuItem : "(null)").c_str(), MenuEventID, dwData);
    return S_OK;
}

HRESULT __stdcall SimConnect_MenuDeleteItem(HANDLE hSimConnect, DWORD MenuEventID) {
    standin::Log("sim MenuDeleteItem %s event=%lu", HandleText(hSimConnect), MenuEventID);
    return S_OK;
}

// Removal does not hold back scripted events; a later event action with this id is still
// delivered.
HRESULT __stdcall SimConnect_RemoveClientEvent(HANDLE hSimConnect, DWORD GroupID, DWORD EventID) {
    standin::Log("sim RemoveClientEvent %s group=%lu event=%lu", HandleText(hSimConnect), GroupID, EventID);
    return S_OK;
}

HRESULT __stdcall SimConnect_AddClientEventToNotificationGroup(HANDLE hSimConnect, DWORD GroupID, DWORD EventID,
                                                               BOOL bMaskable) {
    standin::Log("sim AddClientEventToNotificationGroup %s group=%lu event=%lu maskable=%d", HandleText(hSimConnect),
                 GroupID, EventID, bMaskable);
    return S_OK;
}

// Groups and priorities do not affect delivery, which follows the scenario's order.
HRESULT __stdcall SimConnect_SetNotificationGroupPriority(HANDLE hSimConnect, DWORD GroupID, DWORD uPriority) {
    standin::Log("sim SetNotificationGroupPriority %s group=%lu priority=%lu", HandleText(hSimConnect), GroupID,
                 uPriority);
    return S_OK;
}

HRESULT __stdcall SimConnect_MapInputEventToClientEvent(HANDLE hSimConnect, DWORD InputGroupID,
                                                        const char* szInputDefinition, DWORD DownEventID,
                                                        DWORD DownValue, DWORD UpEventID, DWORD UpValue,
                                                        BOOL bMaskable) {
    standin::Log(
        "sim MapInputEventToClientEvent %s group=%lu input=%s down=%lu down_value=%lu up=0x%lX up_value=%lu "
        "maskable=%d",
        HandleText(hSimConnect), InputGroupID,
        standin::Quote(szInputDefinition != nullptr ? szInputDefinition : "(null)").c_str(), DownEventID, DownValue,
        UpEventID, UpValue, bMaskable);
    return S_OK;
}

// The state is not kept, so switching a group off does not suppress scripted events.
HRESULT __stdcall SimConnect_SetInputGroupState(HANDLE hSimConnect, DWORD InputGroupID, DWORD dwState) {
    standin::Log("sim SetInputGroupState %s group=%lu state=%lu", HandleText(hSimConnect), InputGroupID, dwState);
    return S_OK;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Load();  // before the program's entry point, so its imports can be watched
    } else if (reason == DLL_PROCESS_DETACH) {
        // After a Close the list is normally empty already; this covers a program that ends
        // without closing the connection.
        for (HANDLE process : utilities) standin::StopProcess(process);  // never leave one behind
        utilities.clear();
    }
    return TRUE;
}
