// orvo_stream on Windows: a thread reads the input (a serial port through
// Win32, or standard input), another the commands typed on the console, a
// third writes the CSV; the main thread runs the session on what they bring,
// in the order it came. Ctrl-C, Ctrl-Break and closing the console end the
// stream with the summary. Every thread is ended and waited for before the
// process exits.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "csv_io.h"
#include "line_splitter.h"
#include "live_stream.h"
#include "serial_port_win.h"
#include "stream_cli.h"
#include "stream_run.h"
#include "udp_pose.h"
#include "win_error.h"

namespace {

// CSV held for a standard output that does not keep up: about 20 s of it.
constexpr std::size_t kHeldCsvBytes = 256 * 1024;
// At the end of input, held CSV is given this long to go out while the reader
// makes no progress; after a stop, what the writer has in hand this long.
constexpr DWORD kFinalDrainMs = 2000;
constexpr DWORD kStopDrainMs = 200;
// Input bytes queued for the main thread before the reader waits (a replayed file).
constexpr std::size_t kQueuedInputBytes = 1024 * 1024;
constexpr DWORD kReopenMs = 1000;
// The CSV goes out in pieces of this size at most, so progress shows.
constexpr std::size_t kWritePiece = 4096;
// At the end, how long the threads are given to leave a read or write.
constexpr DWORD kThreadEndMs = 3000;
// A write already given up, which may never return, this long.
constexpr DWORD kStuckWriteMs = 500;

void message(const std::string& text) { rig::stream_message(text); }

double monotonic_seconds() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::atomic<bool> stop_requested{false};
// Set at the end: the reading threads return; closing_event wakes the port's reopening.
std::atomic<bool> closing{false};
HANDLE closing_event = nullptr;

// A lock and one condition of it (Win32's slim lock, taken exclusively).
class Monitor {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    // Locked: waits until done() or for at most ms; returns done().
    template <class Done>
    bool wait(Done done, DWORD ms = INFINITE) {
        const ULONGLONG start = GetTickCount64();
        while (!done()) {
            DWORD left = INFINITE;
            if (ms != INFINITE) {
                const ULONGLONG spent = GetTickCount64() - start;
                if (spent >= ms) return false;
                left = static_cast<DWORD>(ms - spent);
            }
            SleepConditionVariableSRW(&changed_, &lock_, left, 0);
        }
        return true;
    }
    void notify() { WakeAllConditionVariable(&changed_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
};

class Locked {
public:
    explicit Locked(Monitor& m) : m_(m) { m_.lock(); }
    ~Locked() { m_.unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Monitor& m_;
};

DWORD WINAPI thread_start(void* body) {
    std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(body));
    (*f)();
    return 0;
}

// Starts a thread; the handle is for joining it.
HANDLE start_thread(std::function<void()> body) {
    auto* f = new std::function<void()>(std::move(body));
    const HANDLE h = CreateThread(nullptr, 0, thread_start, f, 0, nullptr);
    if (h == nullptr) {
        delete f;
        throw std::runtime_error("cannot start a thread: " + rig::windows_error_text(GetLastError()));
    }
    return h;
}

// With `closing` set and the threads woken: waits for them, cancelling the
// read each is blocked in, for up to ms; closes the handles of those that
// ended. False if one is still running then.
bool join_threads(std::vector<HANDLE> handles, DWORD ms) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        for (auto it = handles.begin(); it != handles.end();) {
            if (WaitForSingleObject(*it, 0) == WAIT_OBJECT_0) {
                CloseHandle(*it);
                it = handles.erase(it);
            } else {
                ++it;
            }
        }
        if (handles.empty()) return true;
        if (GetTickCount64() - start >= ms) return false;
        for (const HANDLE h : handles) CancelSynchronousIo(h);
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, 50);
    }
}

// The threads that read the input and the console.
std::vector<HANDLE> reader_threads;

// What the reading threads bring the main thread.
struct Event {
    enum class Kind { data, end, error, lost, reopened, command, command_end, stop } kind;
    std::string bytes;
    double arrival_s = 0.0;
    DWORD error = 0;
};

class EventQueue {
public:
    void push(Event e) {
        Locked lock(monitor_);
        if (e.kind == Event::Kind::data) data_bytes_ += e.bytes.size();
        events_.push_back(std::move(e));
        monitor_.notify();
    }
    Event pop() {
        Locked lock(monitor_);
        monitor_.wait([&] { return !events_.empty(); });
        Event e = std::move(events_.front());
        events_.pop_front();
        if (e.kind == Event::Kind::data) data_bytes_ -= e.bytes.size();
        monitor_.notify();
        return e;
    }
    // Holds a reader up while the main thread has much to take.
    void wait_for_room() {
        Locked lock(monitor_);
        monitor_.wait([&] { return data_bytes_ < kQueuedInputBytes || stop_requested || closing; });
    }
    void wake() {
        Locked lock(monitor_);
        monitor_.notify();
    }

private:
    Monitor monitor_;
    std::deque<Event> events_;
    std::size_t data_bytes_ = 0;
};

EventQueue events;

[[noreturn]] void write_failed(DWORD error) {
    throw std::runtime_error("cannot write standard output: " + rig::windows_error_text(error));
}

// Lines for standard output, written by a thread of their own so that the
// stream never waits for the reader: held up to a bound, beyond which a
// lossy writer drops lines whole (counted) and a lossless one makes push wait.
class CsvWriter {
public:
    CsvWriter(HANDLE out, bool lossless, std::size_t max_bytes)
        : out_(out), lossless_(lossless), max_bytes_(max_bytes) {
        thread_ = start_thread([this] { run(); });  // ends once finish or abandon closes it
    }

    // One whole line; false if it was dropped. Throws std::runtime_error on a write error.
    bool push(const std::string& line) {
        Locked lock(monitor_);
        if (error_ != 0) write_failed(error_);
        if (lossless_) {
            monitor_.wait([&] { return held_bytes() < max_bytes_ || error_ != 0 || stop_requested; });
            if (error_ != 0) write_failed(error_);
        } else if (held_bytes() + line.size() > max_bytes_) {
            ++dropped_;
            return false;
        }
        held_ += line;
        monitor_.notify();
        return true;
    }

    // Held CSV goes out while the reader takes it, until (patient false) the
    // reader takes nothing for `window`, or (stop_ends) a stop comes; the
    // rest is dropped. Throws as push.
    void finish(bool patient, DWORD window_ms, bool stop_ends) {
        Locked lock(monitor_);
        while (held_bytes() > 0 && error_ == 0 && !(stop_ends && stop_requested)) {
            const std::size_t before = written_;
            const auto moved = [&] {
                return written_ != before || held_bytes() == 0 || error_ != 0 || (stop_ends && stop_requested);
            };
            if (!monitor_.wait(moved, patient ? INFINITE : window_ms)) break;
        }
        if (error_ != 0) write_failed(error_);
        drop_held();
    }
    // After an error: what is still held is given up.
    void abandon() {
        Locked lock(monitor_);
        drop_held();
    }
    std::size_t dropped() {
        Locked lock(monitor_);
        return dropped_;
    }
    void wake() {
        Locked lock(monitor_);
        monitor_.notify();
    }
    HANDLE thread() const { return thread_; }
    // Closed while a write was given up: that write may never return (a
    // reader that takes nothing), nor then the thread.
    bool stuck_in_write() {
        Locked lock(monitor_);
        return closed_ && in_write_;
    }

private:
    std::size_t held_bytes() const { return held_.size() + writing_bytes_; }

    // Gives up what is still held (counted as dropped, a line partly written too).
    void drop_held() {
        dropped_ += static_cast<std::size_t>(std::count(held_.begin(), held_.end(), '\n')) + writing_lines_;
        held_.clear();
        writing_lines_ = 0;
        writing_bytes_ = 0;
        closed_ = true;
        monitor_.notify();
    }

    void run() {
        Locked lock(monitor_);
        for (;;) {
            monitor_.wait([&] { return !held_.empty() || closed_; });
            if (closed_) return;
            // Up to a piece's size, ending at a line end where there is one.
            std::size_t n = std::min(held_.size(), kWritePiece);
            const std::size_t end = held_.rfind('\n', n - 1);
            if (end != std::string::npos) n = end + 1;
            std::string piece = held_.substr(0, n);
            held_.erase(0, n);
            writing_bytes_ = n;
            writing_lines_ = static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
            in_write_ = true;
            monitor_.unlock();
            DWORD error = 0;
            std::size_t done = 0;
            while (done < piece.size()) {
                DWORD wrote = 0;
                if (!WriteFile(out_, piece.data() + done, static_cast<DWORD>(piece.size() - done), &wrote, nullptr)) {
                    error = GetLastError();
                    break;
                }
                done += wrote;
            }
            monitor_.lock();
            in_write_ = false;
            if (closed_) return;
            writing_bytes_ = 0;
            writing_lines_ = 0;
            written_ += done;
            if (error != 0) error_ = error;
            monitor_.notify();
            if (error != 0) return;
        }
    }

    HANDLE out_;
    HANDLE thread_ = nullptr;
    bool lossless_;
    std::size_t max_bytes_;
    Monitor monitor_;
    std::string held_;
    std::size_t writing_bytes_ = 0, writing_lines_ = 0;
    std::size_t written_ = 0;
    std::size_t dropped_ = 0;
    DWORD error_ = 0;
    bool closed_ = false;
    bool in_write_ = false;
};

std::atomic<CsvWriter*> csv_writer{nullptr};
HANDLE done_event = nullptr;

void request_stop() {
    stop_requested = true;
    events.push({Event::Kind::stop, {}, 0.0, 0});
    events.wake();
    if (CsvWriter* w = csv_writer.load()) w->wake();
}

BOOL WINAPI on_console_event(DWORD type) {
    request_stop();
    // After these the system ends the process once the handler returns:
    // the summary is given time to go out first.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(done_event, 5000);
    return TRUE;
}

bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

bool is_disk_file(HANDLE h) { return GetFileType(h) == FILE_TYPE_DISK; }

bool same_disk_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    return is_disk_file(a) && is_disk_file(b) && GetFileInformationByHandle(a, &x) &&
           GetFileInformationByHandle(b, &y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

// Standard input, until its end or a read error.
void read_input(HANDLE in) {
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        events.wait_for_room();
        if (closing) return;
        DWORD got = 0;
        if (!ReadFile(in, &buffer[0], static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            const DWORD error = GetLastError();
            if (closing) return;
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                events.push({Event::Kind::end, {}, monotonic_seconds(), 0});
            else
                events.push({Event::Kind::error, {}, monotonic_seconds(), error});
            return;
        }
        if (got == 0) {
            events.push({Event::Kind::end, {}, monotonic_seconds(), 0});
            return;
        }
        events.push({Event::Kind::data, buffer.substr(0, got), monotonic_seconds(), 0});
    }
}

// The serial port, reopened every second while it is gone.
void read_port(HANDLE port, std::string name, long baud) {
    char buffer[4096];
    while (!closing) {
        if (port == INVALID_HANDLE_VALUE) {
            if (WaitForSingleObject(closing_event, kReopenMs) == WAIT_OBJECT_0) break;
            port = rig::open_serial_port(name, baud);
            if (port != INVALID_HANDLE_VALUE) events.push({Event::Kind::reopened, {}, 0.0, 0});
            continue;
        }
        events.wait_for_room();
        if (closing) break;
        DWORD got = 0;
        const BOOL ok = ReadFile(port, buffer, sizeof buffer, &got, nullptr);
        if (closing) break;
        if (!ok || (got == 0 && !rig::serial_port_present(port))) {
            const DWORD error = ok ? ERROR_DEVICE_NOT_CONNECTED : GetLastError();
            CloseHandle(port);
            port = INVALID_HANDLE_VALUE;
            events.push({Event::Kind::lost, {}, 0.0, error});
            continue;
        }
        if (got > 0) events.push({Event::Kind::data, std::string(buffer, got), monotonic_seconds(), 0});
    }
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
}

// Commands typed on the console (standard input) while a port is read.
void read_commands(HANDLE in) {
    char buffer[256];
    while (!closing) {
        DWORD got = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) {
            if (closing) return;
            events.push({Event::Kind::command_end, {}, 0.0, 0});
            return;
        }
        events.push({Event::Kind::command, std::string(buffer, got), 0.0, 0});
    }
}

int run(int argc, char** argv) {
    rig::StreamSettings settings;
    const int parsed = rig::parse_stream_settings(argc, argv, settings);
    if (parsed != 0) return parsed < 0 ? 0 : parsed;

    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool serial = !settings.serial.empty();
    if (!serial && !valid(in)) {
        message("error: standard input is closed");
        return 1;
    }
    if (settings.csv && !valid(out)) {
        message("error: standard output is closed (--csv - writes no CSV)");
        return 1;
    }
    if (!serial && settings.csv && same_disk_file(in, out)) {
        message("standard input and standard output are the same file: the stream would destroy the recording");
        return 1;
    }
    done_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    closing_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);

    std::unique_ptr<rig::UdpPoseSender> udp;
    if (!rig::open_pose_sender(settings, udp)) return 1;
    HANDLE port = INVALID_HANDLE_VALUE;
    if (serial) {
        port = rig::open_serial_port(settings.serial, settings.baud);
        if (port == INVALID_HANDLE_VALUE) {
            message("cannot open " + settings.serial + ": " + rig::windows_error_text(GetLastError()));
            return 1;
        }
        message("reading " + settings.serial + " at " + std::to_string(settings.baud) + " baud");
    }
    settings.stream.live = serial || !is_disk_file(in);

    // Lives to the end of the process; main ends its thread.
    CsvWriter* csv_out = settings.csv ? new CsvWriter(out, !settings.stream.live, kHeldCsvBytes) : nullptr;
    csv_writer = csv_out;
    rig::StreamRun run(
        settings, udp.get(), [&](const std::string& line) { return csv_out->push(line); },
        [&] { return csv_out->dropped(); });
    rig::LiveSession& session = run.session();
    const auto recentre = [&] { run.recentre(); };

    int code = 0;
    bool drain = false;
    rig::LineSplitter commands;
    try {
        if (serial) {
            const std::string name = settings.serial;
            const long baud = settings.baud;
            reader_threads.push_back(start_thread([port, name, baud] { read_port(port, name, baud); }));
            if (valid(in)) reader_threads.push_back(start_thread([in] { read_commands(in); }));
        } else {
            reader_threads.push_back(start_thread([in] { read_input(in); }));
        }
        run.write_header();
        bool running = !stop_requested;
        while (running) {
            Event e = events.pop();
            switch (e.kind) {
            case Event::Kind::data:
                session.feed(e.bytes.data(), e.bytes.size(), e.arrival_s);
                break;
            case Event::Kind::end:
                session.finish(e.arrival_s);
                running = false;
                drain = true;
                break;
            case Event::Kind::error:
                throw std::runtime_error("cannot read standard input: " + rig::windows_error_text(e.error));
            case Event::Kind::lost:
                session.drop_partial_line();
                message(settings.serial + " is gone (" + rig::windows_error_text(e.error) +
                        "); reopening every second");
                break;
            case Event::Kind::reopened:
                message(settings.serial + " reopened");
                break;
            case Event::Kind::command:
                for (const char c : e.bytes) {
                    if (commands.put(c) == rig::LineSplitter::Event::line && !commands.too_long())
                        rig::stream_command(commands.text(), recentre);
                }
                break;
            case Event::Kind::command_end:
                break;
            case Event::Kind::stop:
                running = false;
                break;
            }
        }
        if (csv_out && drain)
            csv_out->finish(!settings.stream.live, kFinalDrainMs, true);
        else if (csv_out)
            csv_out->finish(false, kStopDrainMs, false);
    } catch (const std::exception& e) {
        message(std::string("error: ") + e.what());
        code = 1;
        if (csv_out) csv_out->abandon();
    }
    rig::print_stream_summary(session.counts(), csv_out ? csv_out->dropped() : 0);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Bytes as they are: "\n" stays "\n", as on other systems.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const int code = run(argc, argv);
    closing = true;
    if (closing_event != nullptr) SetEvent(closing_event);
    events.wake();
    bool ended = join_threads(reader_threads, kThreadEndMs);
    if (CsvWriter* w = csv_writer.load()) {
        w->abandon();  // closed already on every way out of run
        ended = join_threads({w->thread()}, w->stuck_in_write() ? kStuckWriteMs : kThreadEndMs) && ended;
    }
    std::fflush(nullptr);
    if (done_event != nullptr) SetEvent(done_event);
    // Only a write to a reader that takes nothing, or a read that cancelling
    // does not end, keeps a thread: the process then ends without it.
    if (!ended) ExitProcess(static_cast<UINT>(code));
    return code;
}
