// orvo_stream on Windows: a thread reads the input (a serial port through
// Win32, or standard input), another the commands typed on the console, a
// third writes the CSV; the main thread runs the live loop on what they
// bring, in the order it came. Ctrl-C, Ctrl-Break and closing the console end the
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

#include "serial_port_win.h"
#include "stream_loop.h"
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
using Event = rig::StreamEvent;

Event event(Event::Kind kind, std::string bytes = {}, double arrival_s = 0.0, std::string why = {}) {
    return {kind, std::move(bytes), arrival_s, std::move(why)};
}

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
    events.push(event(Event::Kind::stop));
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
                events.push(event(Event::Kind::end, {}, monotonic_seconds()));
            else
                events.push(event(Event::Kind::error, {}, monotonic_seconds(), rig::windows_error_text(error)));
            return;
        }
        if (got == 0) {
            events.push(event(Event::Kind::end, {}, monotonic_seconds()));
            return;
        }
        events.push(event(Event::Kind::data, buffer.substr(0, got), monotonic_seconds()));
    }
}

// The serial port, reopened every second while it is gone.
void read_port(HANDLE port, std::string name, long baud) {
    char buffer[4096];
    while (!closing) {
        if (port == INVALID_HANDLE_VALUE) {
            if (WaitForSingleObject(closing_event, kReopenMs) == WAIT_OBJECT_0) break;
            port = rig::open_serial_port(name, baud);
            if (port != INVALID_HANDLE_VALUE) events.push(event(Event::Kind::reopened));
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
            events.push(event(Event::Kind::lost, {}, 0.0, rig::windows_error_text(error)));
            continue;
        }
        if (got > 0) events.push(event(Event::Kind::data, std::string(buffer, got), monotonic_seconds()));
    }
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
}

// Commands typed on the console (standard input) while a port is read.
void read_commands(HANDLE in) {
    char buffer[256];
    while (!closing) {
        DWORD got = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) {
            return;
        }
        events.push(event(Event::Kind::command, std::string(buffer, got)));
    }
}

class WinPlatform final : public rig::StreamPlatform {
public:
    bool input_closed() override { return !valid(in_); }
    bool output_closed() override { return !valid(out_); }
    bool input_is_output() override { return same_disk_file(in_, out_); }
    bool watch_requests(std::string&) override {
        done_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        closing_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(on_console_event, TRUE);
        return true;
    }
    bool open_input(const rig::StreamSettings& settings, std::string& why) override {
        serial_ = settings.serial;
        baud_ = settings.baud;
        if (serial_.empty()) return true;
        port_ = rig::open_serial_port(serial_, baud_);
        if (port_ == INVALID_HANDLE_VALUE) why = rig::windows_error_text(GetLastError());
        return port_ != INVALID_HANDLE_VALUE;
    }
    bool input_is_file() override { return is_disk_file(in_); }
    void open_output(bool csv, bool lossless) override {
        // Lives to the end of the process; main ends its thread.
        if (csv) out_writer_ = new CsvWriter(out_, lossless, kHeldCsvBytes);
        csv_writer = out_writer_;
    }
    bool push_line(const std::string& line) override { return out_writer_->push(line); }
    std::size_t dropped_lines() override { return out_writer_ ? out_writer_->dropped() : 0; }
    bool start() override {
        if (!serial_.empty()) {
            const HANDLE port = port_;
            const std::string name = serial_;
            const long baud = baud_;
            reader_threads.push_back(start_thread([port, name, baud] { read_port(port, name, baud); }));
            const HANDLE in = in_;
            if (valid(in)) reader_threads.push_back(start_thread([in] { read_commands(in); }));
        } else {
            const HANDLE in = in_;
            reader_threads.push_back(start_thread([in] { read_input(in); }));
        }
        return !stop_requested;
    }
    Event next() override { return events.pop(); }
    void finish_output(bool end_of_input, bool patient) override {
        if (out_writer_ && end_of_input)
            out_writer_->finish(patient, kFinalDrainMs, true);
        else if (out_writer_)
            out_writer_->finish(false, kStopDrainMs, false);
    }
    void abandon_output() override {
        if (out_writer_) out_writer_->abandon();
    }

private:
    const HANDLE in_ = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string serial_;
    long baud_ = 0;
    HANDLE port_ = INVALID_HANDLE_VALUE;
    CsvWriter* out_writer_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // Bytes as they are: "\n" stays "\n", as on other systems.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    WinPlatform platform;
    const int code = rig::run_stream(argc, argv, platform);
    closing = true;
    if (closing_event != nullptr) SetEvent(closing_event);
    events.wake();
    bool ended = join_threads(reader_threads, kThreadEndMs);
    if (CsvWriter* w = csv_writer.load()) {
        w->abandon();  // closed already on every way out of run_stream
        ended = join_threads({w->thread()}, w->stuck_in_write() ? kStuckWriteMs : kThreadEndMs) && ended;
    }
    std::fflush(nullptr);
    if (done_event != nullptr) SetEvent(done_event);
    // Only a write to a reader that takes nothing, or a read that cancelling
    // does not end, keeps a thread: the process then ends without it.
    if (!ended) ExitProcess(static_cast<UINT>(code));
    return code;
}
