// Drives the do-it-yourself KestoDevice_DLL.dll through its Microsoft
// names, as a caller built with Microsoft's compiler binds to it (static
// members __cdecl, the others __thiscall), for a number of rounds of
// operator new, constructor, polls, property, keep-alive, re-centre,
// destructor and operator delete. After each round it prints the
// process's thread and handle counts and the heap bytes in use, so that a
// leak across rounds shows.
// Usage: headset_probe DLL ROUNDS
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

#include "kesto_device.h"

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

// One entry of the system's handle list (information class 16).
struct SystemHandleEntry {
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    void* object;
    ACCESS_MASK access;
};

// Counted in the system's handle list: under Wine GetProcessHandleCount gives 0.
unsigned long Handles() {
    using QuerySystem = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<QuerySystem>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    const LONG INFO_LENGTH_MISMATCH = static_cast<LONG>(0xC0000004);
    unsigned long handles = 0;
    for (ULONG size = 1 << 16; query != nullptr && size <= (1u << 26); size *= 2) {
        void* buffer = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (buffer == nullptr) break;
        const LONG status = query(16, buffer, size, nullptr);
        if (status >= 0) {
            const ULONG count = *static_cast<const ULONG*>(buffer);
            const auto* entries =
                reinterpret_cast<const SystemHandleEntry*>(static_cast<const char*>(buffer) + sizeof(ULONG_PTR));
            for (ULONG i = 0; i < count; ++i) {
                if (entries[i].ownerProcessId == GetCurrentProcessId()) ++handles;
            }
        }
        VirtualFree(buffer, 0, MEM_RELEASE);
        if (status != INFO_LENGTH_MISMATCH) break;
    }
    return handles;
}

unsigned long HeapBytes() {
    unsigned long bytes = 0;
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        PROCESS_HEAP_ENTRY entry = {};
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return bytes;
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
    std::printf(" threads=%lu handles=%lu heap=%lu\n", Threads(), Handles(), HeapBytes());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: headset_probe DLL ROUNDS\n");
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
    std::printf("start threads=%lu handles=%lu heap=%lu\n", Threads(), Handles(), HeapBytes());
    const int rounds = std::atoi(argv[2]);
    for (int i = 1; i <= rounds; ++i) Round(api, i);
    return 0;
}
