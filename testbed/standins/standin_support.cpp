/*
 * Reads and checks scenario text, writes the call log, rewrites import slots, runs the utility
 * process and measures this process's handles and heap use. Scenario text goes from whole file to
 * lines to words, and a caller gets back just its own checked lines, whose words suit ParseNumber
 * and ParseReal. Bad scenario text ends in Fail, which writes to standard error, then through Log,
 * and exits, so callers get no error to handle. The log handle and its opened flag are the state
 * kept between calls; the first Log sets both.
 */
#include "standin_support.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace standin {

namespace {

// Gives an empty string alike for a variable that is unset, empty or too long, so callers treat
// all three as "not configured".
std::string EnvironmentValue(const char* name) {
    char buffer[1024];
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
    // On success the length leaves out the ending zero; if the buffer is too small, it is the size
    // needed instead. A value of 1023 characters still fits, while one of 1024 gives 1025 and is
    // dropped rather than cut.
    if (length == 0 || length >= sizeof(buffer)) {
        return std::string();
    }
    return std::string(buffer, length);
}

// False if the file cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& text, DWORD& error) {
    text.clear();
    // Sharing for write lets the file be read while another process still holds it open for
    // writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    char buffer[4096];
    DWORD got = 0;
    bool ok = true;
    for (;;) {
        if (!ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) {
            error = GetLastError();
            ok = false;
            break;
        }
        // A successful read of zero bytes is the end of the file. A failed read leaves the loop
        // above with error set, and text then holds just the part read so far.
        if (got == 0) break;
        text.append(buffer, got);
    }
    CloseHandle(file);
    return ok;
}

// The first words of lines the stand-ins read: the simulator's, the
// headset's, and the test scripts' command line.
const char* const kOwners[] = {"sim", "headset", "run"};

bool IsOwner(const std::string& word) {
    for (const char* owner : kOwners) {
        if (word == owner) return true;
    }
    return false;
}

// The words of one line; false on an unclosed quote.
bool SplitWords(std::string line, std::vector<std::string>& words) {
    words.clear();
    const size_t hash = line.find('#');
    // The comment is cut before quotes are looked at, so a '#' between quotes ends the line as
    // well and leaves that quote unclosed.
    if (hash != std::string::npos) line.erase(hash);
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        if (line[i] == '"') {  // a quoted word may hold blanks
            j = line.find('"', i + 1);
            if (j == std::string::npos) return false;
            // The quotes themselves are dropped, and "" gives an empty word. For example, the line
            // pose "a b" 3 gives pose, a b and 3. A quote counts only at the start of a word;
            // inside a bare word it is an ordinary character.
            words.push_back(line.substr(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    return true;
}

// Stays invalid when no log is named or it cannot be opened, which turns Log into a no-op. Once
// opened, it is kept until the process ends.
HANDLE logFile = INVALID_HANDLE_VALUE;
// Set at the first Log call whether or not the open succeeds, so the environment is read and the
// open tried just once.
bool logOpened = false;

}  // namespace

std::vector<std::vector<std::string>> ScenarioLines(const char* owner,
                                                    std::initializer_list<ScenarioKeyword> keywords) {
    std::vector<std::vector<std::string>> lines;
    const std::string path = EnvironmentValue("NODAIR_SCENARIO");
    if (path.empty()) {
        return lines;
    }
    std::string text;
    DWORD error = 0;
    if (!ReadWholeFile(path, text, error)) {
        Fail("scenario %s: cannot read the file (error %lu)", path.c_str(), static_cast<unsigned long>(error));
    }
    size_t start = 0;
    unsigned lineNumber = 0;
    std::vector<std::string> words;
    // A last line without a newline is still taken: end becomes the text size and start moves one
    // past it, which ends the loop.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so messages give the line number an
        // editor shows.
        ++lineNumber;
        if (!SplitWords(line, words)) {
            Fail("scenario %s line %u: a quote is not closed", path.c_str(), lineNumber);
        }
        if (words.empty()) continue;
        if (!IsOwner(words[0])) {
            Fail("scenario %s line %u: unknown first word %s (sim, headset or run)", path.c_str(), lineNumber,
                 Quote(words[0].c_str()).c_str());
        }
        if (words[0] != owner) continue;
        const ScenarioKeyword* known = nullptr;
        for (const ScenarioKeyword& keyword : keywords) {
            if (words.size() >= 2 && words[1] == keyword.name) known = &keyword;
        }
        if (known == nullptr) {
            std::string names;
            for (const ScenarioKeyword& keyword : keywords)
                names += std::string(names.empty() ? "" : ", ") + keyword.name;
            Fail("scenario %s line %u: %s %s is not one of: %s", path.c_str(), lineNumber, owner,
                 words.size() >= 2 ? Quote(words[1].c_str()).c_str() : "(nothing)", names.c_str());
        }
        // A known keyword implies at least two words, so the unsigned subtraction cannot wrap. A
        // line of owner, keyword and one value has 3 - 2 = 1 argument.
        if (words.size() - 2 < known->minimumArguments) {
            Fail("scenario %s line %u: %s %s needs at least %u more word(s)", path.c_str(), lineNumber, owner,
                 known->name, static_cast<unsigned>(known->minimumArguments));
        }
        // With the owner gone, word 0 is the keyword and its arguments start at 1.
        words.erase(words.begin());
        lines.push_back(words);
    }
    return lines;
}

// Must not be called from Log, since it logs its own message. Callers rely on it not returning:
// they go on to use values that its call has ruled out.
void Fail(const char* format, ...) {
    char message[1536];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // Room for the longest message, 1535 characters, plus the 18 of the prefix and the newline, so
    // the newline is not cut off.
    char line[1600];
    const int length = snprintf(line, sizeof(line), "stand-in stopped: %s\n", message);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A program without a console may have no standard error; the message then reaches the log
    // alone.
    if (error != nullptr && error != INVALID_HANDLE_VALUE && length > 0) {
        DWORD written = 0;
        WriteFile(error, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    }
    Log("standin STOPPED %s", message);
    ExitProcess(3);
}

void Log(const char* format, ...) {
    if (!logOpened) {
        logOpened = true;
        const std::string path = EnvironmentValue("NODAIR_CALL_LOG");
        if (!path.empty()) {
            // Append-only: each line lands whole at the end, whatever the other
            // writers sharing the log do at the same time.
            logFile = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
    }
    if (logFile == INVALID_HANDLE_VALUE) {
        return;
    }
    char line[2048];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof(line) - 1, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf returns the length the full text would have had, not what it stored. A text of
    // 5000 characters is stored as 2046, so length is brought down to 2046, the newline goes to
    // index 2046 and 2047 bytes are written.
    if (length > static_cast<int>(sizeof(line)) - 2) length = static_cast<int>(sizeof(line)) - 2;
    line[length++] = '\n';
    DWORD written = 0;
    // Text and newline go out in a single write, which keeps lines from several writers apart.
    WriteFile(logFile, line, static_cast<DWORD>(length), &written, nullptr);
}

// Keeps a logged value on one line of plain ASCII, whatever bytes it holds. The text must be a
// zero-terminated string, not null.
std::string Quote(const char* text) {
    std::string out = "\"";
    // Read as unsigned so that bytes from 0x80 up compare as large values and print as two hex
    // digits: 0xE9 becomes \xE9.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        switch (*p) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            if (*p < 0x20 || *p >= 0x7F) {
                char hex[8];
                snprintf(hex, sizeof(hex), "\\x%02X", *p);
                out += hex;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    out += "\"";
    return out;
}

// Changes only calls the main program makes through its import table. Calls from other modules,
// and addresses fetched with GetProcAddress, are not redirected. The DLL's name is not compared,
// so the function is replaced under every DLL it is imported from by name.
bool PatchProgramImport(const char* function, void* replacement) {
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return false;
    }
    bool patched = false;
    for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // The loader has overwritten the FirstThunk table with addresses, so names can be matched
        // only through the original table. A descriptor without one is skipped.
        if (descriptor->OriginalFirstThunk == 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        // Both tables run in step: entry n of names describes the function whose address is in
        // entry n of slots.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD old = 0;
            // The import table may be read-only once loaded, so the slot is made writable for the
            // store and then gets its old protection back.
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
            patched = true;
        }
    }
    return patched;
}

// Parent and child each build this name from the child's process id, so several utilities can run
// at once without sharing an event.
std::wstring UtilityReadyEventName(DWORD processId) {
    wchar_t name[64];
    swprintf(name, 64, L"Local\\NodairUtilityReady%lu", static_cast<unsigned long>(processId));
    return name;
}

// The caller owns the returned handle and gives it up through StopProcess. Null means the process
// did not start, ended early or did not report within 20 seconds; nothing is left running then.
HANDLE StartUtilityProcess(const std::string& path) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::string commandLine = "\"" + path + "\"";
    // Started suspended because the event's name needs the process id, which is known only now.
    // The event thus exists before the child runs its first instruction.
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &info)) {
        return nullptr;
    }
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, UtilityReadyEventName(info.dwProcessId).c_str());
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    // Waiting on the process too ends the wait at once if the child dies before it signals. Only
    // index 0, the event, counts as success.
    HANDLE waits[2] = {ready, info.hProcess};
    const DWORD woke = ready != nullptr ? WaitForMultipleObjects(2, waits, FALSE, 20000) : WAIT_FAILED;
    if (ready != nullptr) CloseHandle(ready);
    if (woke != WAIT_OBJECT_0) {
        StopProcess(info.hProcess);
        return nullptr;
    }
    return info.hProcess;
}

void StopProcess(HANDLE process) {
    if (process == nullptr) return;
    TerminateProcess(process, 0);
    // TerminateProcess only begins the end of the process, so this waits, for at most 20 seconds,
    // until it is gone.
    WaitForSingleObject(process, 20000);
    CloseHandle(process);
}

// Base 0 lets the prefix choose: "16", "0x10" and "020" all give 16.
unsigned long ParseNumber(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    // strtoull would skip a leading space and accept a sign, turning "-1" into a huge value. Such
    // text is not parsed at all, which leaves end null and fails the check below.
    const unsigned long long value =
        text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ' ? 0 : strtoull(text.c_str(), &end, 0);
    // Parsing in 64 bits lets 4294967296 be seen as too large instead of being cut to 32 bits. A
    // rest such as the "a" in "12a" leaves *end nonzero.
    if (end == nullptr || end == text.c_str() || *end != 0 || errno != 0 || value > 0xFFFFFFFFull) {
        Fail("scenario: %s is not a whole number from 0 to 4294967295", Quote(text.c_str()).c_str());
    }
    return static_cast<unsigned long>(value);
}

float ParseReal(const std::string& text) {
    char* end = nullptr;
    const double value = text.empty() || text[0] == ' ' ? 0.0 : strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan", and gives infinity for "1e999"; isfinite refuses all
    // three.
    if (end == nullptr || end == text.c_str() || *end != 0 || !std::isfinite(value)) {
        Fail("scenario: %s is not a finite number", Quote(text.c_str()).c_str());
    }
    return static_cast<float>(value);
}

}  // namespace standin

namespace {

// One entry of the system's handle list (information class 16).
struct SystemHandleEntry {
    // These fields are laid over raw bytes filled in by the system, so their order and widths must
    // stay as they are.
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    void* object;
    ACCESS_MASK access;
};

}  // namespace

// Gives 0 if the query is not available or fails, so 0 means "not known" rather than no handles.
unsigned long standin::ProcessHandles() {
    using QuerySystem = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<QuerySystem>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    const ULONG SYSTEM_HANDLE_INFORMATION = 16;
    const LONG INFO_LENGTH_MISMATCH = static_cast<LONG>(0xC0000004);
    unsigned long handles = 0;
    // The size needed is not known beforehand, so the buffer doubles from 64 KB up to 64 MB for as
    // long as the system reports it too small.
    for (ULONG size = 1 << 16; query != nullptr && size <= (1u << 26); size *= 2) {
        void* buffer = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (buffer == nullptr) break;
        const LONG status = query(SYSTEM_HANDLE_INFORMATION, buffer, size, nullptr);
        if (status >= 0) {
            const ULONG count = *static_cast<const ULONG*>(buffer);
            // The count is a ULONG, but the entries start at the next pointer-sized boundary:
            // offset 8 in a 64-bit process, 4 in a 32-bit one.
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

unsigned long standin::HeapBytesInUse() {
    unsigned long bytes = 0;
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        // HeapWalk starts at the heap's beginning only if the entry is zeroed, so each heap needs
        // a fresh one.
        PROCESS_HEAP_ENTRY entry = {};
        // Held for the whole walk so that other threads cannot change the heap between two steps.
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return bytes;
}
