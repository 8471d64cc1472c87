/*
 * Runs one serial headset on a thread of its own. Read takes bytes from the port, cuts them into
 * lines and feeds these to the pipeline; Publish then copies the newest attitude under the lock,
 * where CurrentAttitude and Recentre find it. Start has to come before WaitForFirstSample, because
 * it creates the event waited on. Once the thread runs, the port and the pipeline belong to it
 * until Stop has joined it. A lost port is reopened by the same loop while polls go on getting the
 * last attitude.
 */
#include "device_session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "recentre.h"
#include "serial_port.h"

namespace diy {

namespace {

// A lost port is tried again this often.
const DWORD kReopenMs = 1000;

// A line on the debugger output.
void Report(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA(text);
}

}  // namespace

DeviceSession::DeviceSession(const Settings& settings, HANDLE port)
    : settings_(settings), port_(port), pipeline_(settings) {
    InitializeCriticalSection(&lock_);
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
    // The port may have been opened in mid-line, so the text up to the first line end is not to be
    // parsed.
    lines_.Restart();
}

DeviceSession::~DeviceSession() {
    Stop();
    DeleteCriticalSection(&lock_);
}

// When a step fails, the handles made so far stay in their fields, and Stop, at the latest from
// the destructor, closes them.
bool DeviceSession::Start() {
    // Manual reset, so once set it stays set for both waits in Read, whichever comes first.
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    first_sample_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop_ == nullptr || first_sample_ == nullptr) return false;
    thread_ = CreateThread(nullptr, 0, &DeviceSession::ReaderMain, this, 0, nullptr);
    return thread_ != nullptr;
}

// Joining comes first: the reader uses the events, the port and the pipeline without the lock, so
// they may be closed or read here only after it has ended. Each handle is cleared once closed,
// which makes a second call harmless.
void DeviceSession::Stop() {
    if (thread_ != nullptr) {
        SetEvent(stop_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
        if (pipeline_.skipped() > 0)
            Report("KestoDevice_DLL: %lu readings outside the limits were skipped\n", pipeline_.skipped());
    }
    for (HANDLE* event : {&stop_, &first_sample_}) {
        if (*event != nullptr) {
            CloseHandle(*event);
            *event = nullptr;
        }
    }
    if (port_ != INVALID_HANDLE_VALUE) {
        CloseHandle(port_);
        port_ = INVALID_HANDLE_VALUE;
    }
}

bool DeviceSession::WaitForFirstSample(DWORD timeout_ms) {
    return WaitForSingleObject(first_sample_, timeout_ms) == WAIT_OBJECT_0;
}

bool DeviceSession::CurrentAttitude(Attitude& attitude) {
    EnterCriticalSection(&lock_);
    // Only the copies are made under the lock; the rotation runs after it, so a poll holds up the
    // reader as briefly as possible.
    const Attitude latest = latest_;
    const orvocall::Recentre centre = centre_;
    const bool has_sample = has_sample_;
    LeaveCriticalSection(&lock_);
    attitude = centre.apply(latest);
    return has_sample;
}

void DeviceSession::Recentre() {
    EnterCriticalSection(&lock_);
    centre_.set_centre(latest_);
    LeaveCriticalSection(&lock_);
}

DWORD WINAPI DeviceSession::ReaderMain(void* self) {
    static_cast<DeviceSession*>(self)->Read();
    return 0;
}

double DeviceSession::Seconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency_.QuadPart);
}

void DeviceSession::Read() {
    char buffer[512];
    while (WaitForSingleObject(stop_, 0) == WAIT_TIMEOUT) {
        if (port_ == INVALID_HANDLE_VALUE) {
            // Waiting on the stop event instead of sleeping lets Stop cut the pause short.
            if (WaitForSingleObject(stop_, kReopenMs) != WAIT_TIMEOUT) break;
            port_ = OpenSerialPort(settings_);
            if (port_ == INVALID_HANDLE_VALUE) continue;
            Report("KestoDevice_DLL: %s open again\n", settings_.port);
            malformed_since_open_ = 0;
            lines_.Restart();
            pipeline_.Restart();
            continue;
        }
        DWORD count = 0;
        const BOOL ok = ReadFile(port_, buffer, sizeof buffer, &count, nullptr);
        // A read that succeeds with no bytes is just a quiet board, unless the port itself has
        // gone.
        if (!ok || (count == 0 && !SerialPortPresent(port_))) {
            Report("KestoDevice_DLL: %s lost (error %lu); keeping the last attitude, retrying every second\n",
                   settings_.port, static_cast<unsigned long>(GetLastError()));
            CloseHandle(port_);
            port_ = INVALID_HANDLE_VALUE;
            continue;
        }
        // One time serves every line of this read; the pipeline spreads rows without a time column
        // itself.
        const double arrival = Seconds();
        size_t pos = 0;
        while (pos < count) {
            const char* line = nullptr;
            pos += lines_.Take(buffer + pos, count - pos, &line);
            if (line != nullptr) HandleLine(line, arrival);
        }
        // Stamps the rows still held back, so it must precede Publish or their samples would be
        // published one read late.
        pipeline_.EndArrival();
        Publish();
    }
}

void DeviceSession::HandleLine(const char* line, double arrival_s) {
    if (pipeline_.TakeLine(line, std::strlen(line), arrival_s) != orvocall::LineKind::bad) return;
    // The first one after each opening says what the board prints.
    if (malformed_since_open_++ == 0)
        Report("KestoDevice_DLL: skipping lines that are not 9 or 10 numbers within the limits, such as: %.80s (%s)\n",
               line, pipeline_.line_message());
}

void DeviceSession::Publish() {
    if (pipeline_.milliseconds() && !said_milliseconds_) {
        Report(
            "KestoDevice_DLL: the board's time column counts milliseconds; reading it as such "
            "(print seconds to silence this)\n");
        said_milliseconds_ = true;
    }
    // No new grid sample, so the shared attitude is current and the lock isn't needed.
    if (pipeline_.samples() == published_) return;
    published_ = pipeline_.samples();
    const Attitude a = pipeline_.attitude();
    EnterCriticalSection(&lock_);
    latest_ = a;
    const bool first = !has_sample_;
    has_sample_ = true;
    LeaveCriticalSection(&lock_);
    // Set after the attitude is stored, so whoever the event wakes finds a sample.
    if (first) SetEvent(first_sample_);
}

}  // namespace diy
