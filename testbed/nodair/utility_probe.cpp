// Checks FindUtilityProcess.
//
//   utility_probe find [PROGRAM...]   starts each program (utility stand-ins
//       under various names), then prints which of them FindUtilityProcess
//       returned ("found N", 1-based, or "found none" / "found other") and
//       which of them the process list gives first ("listed_first N").
//   utility_probe fake                runs FindUtilityProcess against a made-up
//       process list (its process calls replaced in the import table) and
//       checks list growth, the order of the search, the access rights asked
//       for and that every handle opened is closed. Exit code 0 when all hold.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "standin_support.h"
#include "utility_process.h"

namespace {

// Runs FindUtilityProcess either against programs it starts itself or against a made-up process
// list, and reports what came back. In the made-up mode the replacement calls share the file-level
// list, logs and counters: RunCase refills and resets them, calls FindUtilityProcess once, then
// compares what the replacements recorded with the case's expectations. Fake must look up the real
// CloseHandle and replace all five imports before the first RunCase. main picks the mode from the
// first argument; in the find mode the answer is in the printed lines, not in the exit code.
int Find(int argc, char** argv) {
    std::vector<HANDLE> started;
    std::vector<DWORD> ids;
    for (int i = 2; i < argc; ++i) {
        HANDLE process = standin::StartUtilityProcess(argv[i]);
        if (process == nullptr) {
            printf("could not start %s\n", argv[i]);
            return 2;
        }
        // The two vectors stay parallel: ids[k] belongs to started[k], which came from argv[k +
        // 2]. Keeping the handle open also stops Windows from reusing the id while the search
        // runs.
        started.push_back(process);
        ids.push_back(GetProcessId(process));
    }
    const DWORD found = FindUtilityProcess();
    if (found == 0) {
        printf("found none\n");
    } else {
        // which ends equal to ids.size() when the id belongs to none of the started programs, for
        // example a matching process that was already running; that prints "found other".
        size_t which = 0;
        while (which < ids.size() && ids[which] != found) ++which;
        if (which < ids.size())
            printf("found %u\n", static_cast<unsigned>(which + 1));
        else
            printf("found other\n");
    }
    // With fewer than two started programs there is no order to tell.
    if (ids.size() > 1) {
        // Room for 4096 ids. EnumProcesses reports the bytes it wrote, hence the division by
        // sizeof(DWORD) below.
        std::vector<DWORD> list(4096);
        DWORD bytes = 0;
        EnumProcesses(list.data(), static_cast<DWORD>(list.size() * sizeof(DWORD)), &bytes);
        for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
            size_t which = 0;
            while (which < ids.size() && ids[which] != list[i]) ++which;
            if (which < ids.size()) {
                printf("listed_first %u\n", static_cast<unsigned>(which + 1));
                break;
            }
        }
    }
    // Stopped only now, because both the search and the listing need the processes running.
    for (HANDLE process : started) standin::StopProcess(process);
    return 0;
}

// --- a made-up process list -------------------------------------------------

struct FakeProcess {
    DWORD id;
    std::wstring name;
    // When false, FakeOpenProcess returns null and leaves the id out of opened.
    bool openable;
    bool readable;  // its module can be read
};

// Fake handles encode an index into this vector, so it must not change while FindUtilityProcess
// runs.
std::vector<FakeProcess> world;
bool enumerationFails = false;
std::vector<DWORD> enumerationSizes;  // cb of every EnumProcesses call
std::vector<DWORD> opened;            // ids in the order opened
// Opens minus closes; RunCase expects 0 after each search, and a handle closed twice would make it
// negative.
int openHandles = 0;
int badRequests = 0;
const ULONG_PTR FAKE_HANDLE_BASE = 0x40000000;
// Taken before the import is replaced, which would lead back to the fake.
BOOL(WINAPI* realCloseHandle)(HANDLE) = nullptr;

BOOL WINAPI FakeEnumProcesses(DWORD* ids, DWORD cb, DWORD* bytes) {
    enumerationSizes.push_back(cb);
    // The size is recorded before failing, so the failed enumeration still expects one entry of
    // 1024.
    if (enumerationFails) return FALSE;
    DWORD n = 0;
    // Only whole ids that fit are copied, and a short buffer is no error: 300 processes with cb
    // 1024 give 256 ids and report 1024 bytes. A caller can suspect a cut list only from the
    // reported bytes filling its buffer.
    for (; n < world.size() && (n + 1) * sizeof(DWORD) <= cb; ++n) ids[n] = world[n].id;
    *bytes = n * sizeof(DWORD);
    return TRUE;
}

HANDLE WINAPI FakeOpenProcess(DWORD access, BOOL inherit, DWORD id) {
    // Wrong rights are counted, not refused, so the search runs on and RunCase reports them at the
    // end.
    if (access != (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ) || inherit) ++badRequests;
    for (size_t i = 0; i < world.size(); ++i) {
        if (world[i].id != id) continue;
        if (!world[i].openable) return nullptr;
        opened.push_back(id);
        ++openHandles;
        // The handle carries the position: index 3 becomes 0x4000000C. ProcessOf reverses this.
        return reinterpret_cast<HANDLE>(FAKE_HANDLE_BASE + i * 4);
    }
    return nullptr;
}

// Turns a handle back into its process, 0x4000000C into index 3. Values below the base or past the
// end of world give null, which FakeCloseHandle takes to mean a real handle.
const FakeProcess* ProcessOf(HANDLE handle) {
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(handle);
    if (value < FAKE_HANDLE_BASE) return nullptr;
    const size_t i = (value - FAKE_HANDLE_BASE) / 4;
    return i < world.size() ? &world[i] : nullptr;
}

BOOL WINAPI FakeCloseHandle(HANDLE handle) {
    if (ProcessOf(handle) != nullptr) {
        --openHandles;
        return TRUE;
    }
    // The replacement also receives handles that FakeOpenProcess never gave out; they must still
    // be closed for real.
    return realCloseHandle(handle);
}

BOOL WINAPI FakeEnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, DWORD* needed) {
    const FakeProcess* p = ProcessOf(process);
    // The search is expected to offer room for exactly one module.
    if (cb != sizeof(HMODULE)) ++badRequests;
    if (p == nullptr || !p->readable) return FALSE;
    // A placeholder module value; FakeGetModuleBaseNameW does not look at it.
    modules[0] = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x00400000));
    *needed = 3 * sizeof(HMODULE);  // more modules than room: only the first is wanted
    return TRUE;
}

DWORD WINAPI FakeGetModuleBaseNameW(HANDLE process, HMODULE, LPWSTR name, DWORD size) {
    const FakeProcess* p = ProcessOf(process);
    if (size != 260) ++badRequests;
    if (p == nullptr || size == 0) return 0;
    // At most size - 1 characters, leaving room for the terminator. The size == 0 test above keeps
    // that subtraction from wrapping.
    const size_t n = p->name.size() < size - 1 ? p->name.size() : size - 1;
    p->name.copy(name, n);
    name[n] = L'\0';
    // The length leaves out the terminator, so an empty name gives 0, the same as a failure.
    return static_cast<DWORD>(n);
}

struct FakeCase {
    const char* what;
    int processes;                                      // ids 1000, 1004, ...; named "svc<i>.exe"
    std::vector<std::pair<int, const wchar_t*>> names;  // position -> name
    std::vector<int> closed;                            // positions that cannot be opened
    std::vector<int> unreadable;                        // positions whose module cannot be read
    bool fails;
    int expectedPosition;  // -1: none
    // The cb expected in each EnumProcesses call: {1024, 2048} means room for 256 ids, then for
    // 512.
    std::vector<DWORD> expectedSizes;
};

// Position 3 gives 1012. No position gives 0, which stands for "none".
DWORD IdAt(int position) { return 1000 + static_cast<DWORD>(position) * 4; }

bool RunCase(const FakeCase& c) {
    world.clear();
    for (int i = 0; i < c.processes; ++i) {
        world.push_back({IdAt(i), L"svc" + std::to_wstring(i) + L".exe", true, true});
    }
    // Positions index world unchecked, so each one in a case must be below its processes count.
    for (const auto& n : c.names) world[n.first].name = n.second;
    for (int i : c.closed) world[i].openable = false;
    for (int i : c.unreadable) world[i].readable = false;
    enumerationFails = c.fails;
    enumerationSizes.clear();
    opened.clear();
    openHandles = 0;
    badRequests = 0;

    const DWORD found = FindUtilityProcess();

    bool ok = true;
    const DWORD expected = c.expectedPosition < 0 ? 0 : IdAt(c.expectedPosition);
    if (found != expected) {
        printf("  %s: found %lu, expected %lu\n", c.what, found, expected);
        ok = false;
    }
    if (enumerationSizes != c.expectedSizes) {
        printf("  %s: list sizes in bytes:", c.what);
        for (DWORD s : enumerationSizes) printf(" %lu", s);
        printf("\n");
        ok = false;
    }
    // Every process up to the one found (all of them when none is) is tried
    // once, in list order.
    const int last = c.fails ? -1 : (c.expectedPosition < 0 ? c.processes - 1 : c.expectedPosition);
    std::vector<DWORD> wanted;
    for (int i = 0; i <= last; ++i) {
        // With position 3 closed and the match at 7, wanted holds positions 0, 1, 2, 4, 5, 6 and
        // 7.
        if (world[i].openable) wanted.push_back(world[i].id);
    }
    // Comparing whole vectors checks the order as well as the count, so the two counts printed can
    // be equal.
    if (opened != wanted) {
        printf("  %s: opened %u processes, expected %u in list order\n", c.what, static_cast<unsigned>(opened.size()),
               static_cast<unsigned>(wanted.size()));
        ok = false;
    }
    if (openHandles != 0) {
        printf("  %s: %d handles left open\n", c.what, openHandles);
        ok = false;
    }
    if (badRequests != 0) {
        printf("  %s: %d calls with unexpected rights or sizes\n", c.what, badRequests);
        ok = false;
    }
    printf("%s %s\n", ok ? "ok  " : "FAIL", c.what);
    return ok;
}

int Fake() {
    realCloseHandle = reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CloseHandle")));
    const struct {
        const char* name;
        void* replacement;
    } patches[] = {
        {"EnumProcesses", reinterpret_cast<void*>(&FakeEnumProcesses)},
        {"OpenProcess", reinterpret_cast<void*>(&FakeOpenProcess)},
        {"CloseHandle", reinterpret_cast<void*>(&FakeCloseHandle)},
        {"EnumProcessModules", reinterpret_cast<void*>(&FakeEnumProcessModules)},
        {"GetModuleBaseNameW", reinterpret_cast<void*>(&FakeGetModuleBaseNameW)},
    };
    for (const auto& p : patches) {
        if (!standin::PatchProgramImport(p.name, p.replacement)) {
            printf("FAIL cannot replace %s\n", p.name);
            return 1;
        }
    }
    // The sizes follow from 4-byte ids: 255 leave one of the 256 places free, while exactly 256
    // fill the list and cannot be told from a cut one, so it must double.
    const std::vector<FakeCase> cases = {
        {"255 processes fit the first list", 255, {{254, L"Halvex.exe"}}, {}, {}, false, 254, {1024}},
        {"exactly 256 processes grow the list to 512", 256, {{255, L"Halvex.exe"}}, {}, {}, false, 255, {1024, 2048}},
        {"256 processes, none of them the utility", 256, {}, {}, {}, false, -1, {1024, 2048}},
        {"600 processes double the list twice", 600, {{599, L"halvex.EXE"}}, {}, {}, false, 599, {1024, 2048, 4096}},
        {"the first of two matches is returned",
         300,
         {{270, L"Halvex.exe"}, {290, L"HALVEX.EXE"}},
         {},
         {},
         false,
         270,
         {1024, 2048}},
        {"near names do not count",
         20,
         {{1, L"Halvex.exe.old"}, {2, L"Halvex.ex"}, {3, L"xHalvex.exe"}, {4, L"Halvex.exe "}, {5, L""}},
         {},
         {},
         false,
         -1,
         {1024}},
        {"a match that cannot be opened is passed over",
         10,
         {{3, L"Halvex.exe"}, {7, L"Halvex.exe"}},
         {3},
         {},
         false,
         7,
         {1024}},
        {"a match whose module cannot be read is passed over", 10, {{3, L"Halvex.exe"}}, {}, {3}, false, -1, {1024}},
        {"a failed enumeration gives 0", 10, {{3, L"Halvex.exe"}}, {}, {}, true, -1, {1024}},
        {"an empty list gives 0", 0, {}, {}, {}, false, -1, {1024}},
    };
    bool all = true;
    // RunCase stands left of && so that the remaining cases still run after one has failed.
    for (const FakeCase& c : cases) all = RunCase(c) && all;
    return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Unbuffered, so lines already printed are not lost if the process ends abruptly.
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc >= 2 && std::string(argv[1]) == "find") return Find(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "fake") return Fake();
    fprintf(stderr, "usage: utility_probe find [PROGRAM...] | fake\n");
    return 2;
}
