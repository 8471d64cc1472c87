// Runs a program as its debugger and appends every debugger-output text it
// writes, and finally its exit code, to a log file (one line each), so that
// messages stand in order among the stand-ins' call lines.
//
// Usage: nodair_run LOG TIMEOUT_MS PROGRAM [ARGUMENT...]
//        nodair_run LOG TIMEOUT_MS -raw "COMMAND LINE"
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

// Adds the newline before writing, so that a line and its end go out in one append.
void LogLine(const std::string& line) {
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(logFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Escape(std::string& out, unsigned long c) {
    char hex[16];
    switch (c) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '"':
        out += "\\\"";
        return;
    default:
        break;
    }
    if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
    } else if (c <= 0xFF) {
        snprintf(hex, sizeof(hex), "\\x%02lX", c);
        out += hex;
    } else {
        snprintf(hex, sizeof(hex), "\\u%04lX", c);
        out += hex;
    }
}

// The text lies in the debugged program's memory, so it must be copied before ContinueDebugEvent
// lets that program run on and reuse it.
std::string DebugText(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    const size_t unit = info.fUnicode ? 2 : 1;
    // The two spare bytes keep the buffer from being empty when the length is 0; they are not part
    // of the read.
    std::vector<unsigned char> bytes(static_cast<size_t>(info.nDebugStringLength) * unit + 2, 0);
    SIZE_T got = 0;
    ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size() - 2, &got);
    std::string out = info.fUnicode ? "wmessage \"" : "message \"";
    // Goes by the bytes really read: a failed read leaves got at 0 and logs an empty message, and
    // an odd last byte of wide text is dropped. Wide units are little-endian, so bytes AC 20 give
    // 0x20AC.
    for (size_t i = 0; i + unit <= got; i += unit) {
        const unsigned long c = unit == 2 ? (bytes[i] | (bytes[i + 1] << 8)) : bytes[i];
        if (c == 0) break;
        Escape(out, c);
    }
    return out + "\"";
}

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& arg) {
    // An empty argument must be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote. There each is doubled and one more
        // escapes the quote, so one backslash before a quote becomes three; before other
        // characters the count stays the same.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

// Returns 0 once the program has ended, whatever its own exit code, which goes only to the log. 1
// means it did not start, 2 bad usage or no log, 3 a timeout.
int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: nodair_run LOG TIMEOUT_MS PROGRAM [ARGUMENT...] | -raw COMMANDLINE\n");
        return 2;
    }
    // Append-only: each line lands whole at the end, whichever of the writers
    // sharing the log (this debugger, the stand-ins) writes at the same time.
    logFile = CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (logFile == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open the log\n");
        return 2;
    }
    const DWORD timeout = wcstoul(argv[2], nullptr, 10);
    std::wstring commandLine;
    // The raw form goes through without any quoting, so a program can be given a command line that
    // QuoteArgument would not produce.
    if (lstrcmpW(argv[3], L"-raw") == 0 && argc >= 5) {
        commandLine = argv[4];
    } else {
        for (int i = 3; i < argc; ++i) {
            if (i > 3) commandLine += L' ';
            commandLine += QuoteArgument(argv[i]);
        }
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // The program is found from the command line's first word. Only this process is debugged:
    // output of processes it starts does not arrive here.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &startup, &info)) {
        char line[64];
        snprintf(line, sizeof(line), "start failed %lu", GetLastError());
        LogLine(line);
        return 1;
    }
    CloseHandle(info.hThread);

    // One deadline covers the whole run, so a program that keeps sending events cannot extend it.
    const DWORD deadline = GetTickCount() + timeout;
    int result = 1;
    for (;;) {
        DEBUG_EVENT event = {};
        // Unsigned subtraction stays right when the tick count wraps: deadline 0x100 less tick
        // 0xFFFFFF00 leaves 0x200, or 512 ms. Read as signed, a passed deadline is negative, so
        // timeouts must stay below 2^31 ms.
        const DWORD left = deadline - GetTickCount();
        if (static_cast<LONG>(left) <= 0 || !WaitForDebugEvent(&event, left)) {
            LogLine("timeout");
            TerminateProcess(info.hProcess, 1);
            result = 3;
            break;
        }
        DWORD status = DBG_CONTINUE;
        bool done = false;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT:
            LogLine(DebugText(info.hProcess, event.u.DebugString));
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            // The debugger owns the file handles that come with process and DLL events; unclosed,
            // they would pile up with each DLL loaded.
            if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_DEBUG_INFO& e = event.u.Exception;
            // Continuing as handled lets the program run past the breakpoint raised at startup.
            // Other first-chance exceptions are not logged, since the program may handle them
            // itself.
            if (e.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT && e.dwFirstChance) break;  // loader's
            if (!e.dwFirstChance) {
                char line[64];
                snprintf(line, sizeof(line), "crash 0x%08lX", e.ExceptionRecord.ExceptionCode);
                LogLine(line);
            }
            // Hands the exception to the program's own handlers. On the second chance none has
            // taken it, so the process ends and its exit line follows the crash line.
            status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT: {
            char line[32];
            snprintf(line, sizeof(line), "exit %lu", event.u.ExitProcess.dwExitCode);
            LogLine(line);
            result = 0;
            done = true;
            break;
        }
        default:
            break;
        }
        // The program stands still from each event until this call. The exit event is continued
        // too, before the loop is left, so that the process can finish ending.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (done) break;
    }
    CloseHandle(info.hProcess);
    CloseHandle(logFile);
    return result;
}
