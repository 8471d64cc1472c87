// Drives the do-it-yourself KestoDevice_DLL.dll through its Microsoft
// names, as a caller built with Microsoft's compiler binds to it (static
// members __cdecl, the others __thiscall), for a number of rounds of
// operator new, constructor, polls, property, keep-alive, re-centre,
// destructor and operator delete. After each round it prints the
// process's thread and handle counts and the heap bytes in use, so that a
// leak across rounds shows.
// Usage: diyheadset_probe DLL ROUNDS
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

#include "kesto_device.h"
#include "standin_support.h"

namespace {

using NewFn = void*(__cdecl*)(size_t);
using DeleteFn = void(__cdecl*)(void*);
using CtorFn = void*(__thiscall*)(void*);
using DtorFn = void(__thiscall*)(void*);
using PollFn = long(__thiscall*)(void*, _KestoDeviceData*);
using PropertyFn = long(__thiscall*)(void*, int, int, int*);
using CallFn = long(__thiscall*)(void*);

struct Api {
    NewFn create;
    DeleteFn release;
    CtorFn construct;
    DtorFn destroy;
    PollFn poll;
    PropertyFn property;
    CallFn keepAlive;
    CallFn recentre;
};

template <typename T>
bool Resolve(HMODULE dll, const char* name, T& fn) {
    fn = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    if (fn == nullptr) std::printf("missing export %s\n", name);
    return fn != nullptr;
}

unsigned long Threads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    unsigned long count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// One object's life; prints what it saw.
void Round(const Api& api, int round) {
    void* object = api.create(1);
    std::printf("round %d new=%s", round, object != nullptr ? "object" : "null");
    if (object != nullptr) {
        api.construct(object);
        _KestoDeviceData data = {};
        bool sample = false;
        for (int i = 0; i < 300 && !sample; ++i) {
            sample = api.poll(object, &data) == 0;
            if (!sample) Sleep(10);
        }
        int period = -1;
        api.property(object, 0, 3, &period);
        api.keepAlive(object);
        api.recentre(object);
        std::printf(" sample=%s period=%d", sample ? "yes" : "no", period);
        api.destroy(object);
        api.release(object);
    }
    std::printf(" threads=%lu handles=%lu heap=%lu\n", Threads(), standin::ProcessHandles(), standin::HeapBytesInUse());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: diyheadset_probe DLL ROUNDS\n");
        return 2;
    }
    HMODULE dll = LoadLibraryA(argv[1]);
    if (dll == nullptr) {
        std::printf("cannot load %s (error %lu)\n", argv[1], static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    Api api;
    if (!Resolve(dll, "??2KestoDevice@@SAPAXI@Z", api.create) ||
        !Resolve(dll, "??3KestoDevice@@SAXPAX@Z", api.release) ||
        !Resolve(dll, "??0KestoDevice@@QAE@XZ", api.construct) ||
        !Resolve(dll, "??1KestoDevice@@QAE@XZ", api.destroy) ||
        !Resolve(dll, "?PollHeadTrackerRawData@KestoDevice@@QAEJPAU_KestoDeviceData@@@Z", api.poll) ||
        !Resolve(dll, "?GetProperty@KestoDevice@@QAEJW4_KestoDisplayType@@W4_KestoProperty@@PAH@Z", api.property) ||
        !Resolve(dll, "?KeepAlive@KestoDevice@@QAEJXZ", api.keepAlive) ||
        !Resolve(dll, "?ResetMouseTracking@KestoDevice@@QAEJXZ", api.recentre))
        return 1;
    std::printf("start threads=%lu handles=%lu heap=%lu\n", Threads(), standin::ProcessHandles(),
                standin::HeapBytesInUse());
    const int rounds = std::atoi(argv[2]);
    for (int i = 1; i <= rounds; ++i) Round(api, i);
    return 0;
}
