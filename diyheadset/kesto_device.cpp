// KestoDevice_DLL.dll for a do-it-yourself sensor board on a serial port.
// operator new reads the settings, opens the port and starts the reader,
// and gives null when any of it fails (KestoDevice_LastErrorText says why);
// the destructor stops the reader and closes the port. One object at a
// time: the library's window counters are shared by the whole process.
#include "kesto_device.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "device_session.h"
#include "serial_port.h"
#include "settings_file.h"

namespace {

// The object's bytes (the class has no data members) followed by its
// session, which lives on its own (a class of any layout).
struct DeviceBlock {
    alignas(8) unsigned char object[8];
    diy::DeviceSession* session;

    DeviceBlock(diy::DeviceSession* s) : object(), session(s) {}
    ~DeviceBlock() { delete session; }
    DeviceBlock(const DeviceBlock&) = delete;
    DeviceBlock& operator=(const DeviceBlock&) = delete;
};

// The object's address is the block's.
static_assert(std::is_standard_layout<DeviceBlock>::value, "DeviceBlock starts with the object");

const int kKeepAlivePeriodS = 86400;  // nothing to keep awake; a day
// operator new waits this long for the board's first sample, so that the
// first poll already gives the head's attitude; a board that is slower to
// start is still connected.
const DWORD kFirstSampleWaitMs = 1500;
LONG liveObjects = 0;

DeviceBlock* BlockOf(void* object) { return reinterpret_cast<DeviceBlock*>(object); }

void Report(const char* text) {
    char line[320];
    std::snprintf(line, sizeof line, "KestoDevice_DLL: %s\n", text);
    OutputDebugStringA(line);
}

// The reason the last operator new gave null, for KestoDevice_LastErrorText.
SRWLOCK lastErrorLock = SRWLOCK_INIT;
char lastError[256] = "";

void SetLastErrorText(const char* text) {
    AcquireSRWLockExclusive(&lastErrorLock);
    std::snprintf(lastError, sizeof lastError, "%s", text);
    ReleaseSRWLockExclusive(&lastErrorLock);
}

// A failure of operator new: reported and kept as the last error.
void Fail(const char* text) {
    Report(text);
    SetLastErrorText(text);
}

// Settings, port and reader; null with a message on failure.
DeviceBlock* OpenDevice() {
    diy::Settings settings;
    char error[256];
    if (!diy::LoadSettingsFile(settings, error, sizeof error)) {
        Fail(error);
        return nullptr;
    }
    HANDLE port = diy::OpenSerialPort(settings);
    if (port == INVALID_HANDLE_VALUE) {
        std::snprintf(error, sizeof error, "cannot open %s at %lu baud (error %lu)", settings.port, settings.baud,
                      static_cast<unsigned long>(GetLastError()));
        Fail(error);
        return nullptr;
    }
    void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(DeviceBlock));
    if (memory == nullptr) {
        CloseHandle(port);
        Fail("out of memory");
        return nullptr;
    }
    diy::DeviceSession* session = new (std::nothrow) diy::DeviceSession(settings, port);
    if (session == nullptr) {
        HeapFree(GetProcessHeap(), 0, memory);
        CloseHandle(port);
        Report("out of memory");
        return nullptr;
    }
    DeviceBlock* block = new (memory) DeviceBlock(session);
    if (!block->session->Start()) {
        block->~DeviceBlock();
        HeapFree(GetProcessHeap(), 0, memory);
        Fail("cannot start the reader thread");
        return nullptr;
    }
    if (!block->session->WaitForFirstSample(kFirstSampleWaitMs)) Report("no sample from the board yet");
    SetLastErrorText("");
    return block;
}

}  // namespace

// Not in the maker's library: NodairCheck looks it up to tell the user why
// no headset could be opened. Copies the last failure's reason ("" after a
// success), cut to size - 1 bytes, and returns its whole length.
extern "C" __declspec(dllexport) size_t __cdecl KestoDevice_LastErrorText(char* text, size_t size) {
    AcquireSRWLockShared(&lastErrorLock);
    const size_t length = std::strlen(lastError);
    if (text != nullptr && size > 0) std::snprintf(text, size, "%s", lastError);
    ReleaseSRWLockShared(&lastErrorLock);
    return length;
}

void* KestoDevice::operator new(size_t size) noexcept {
    if (size > sizeof(DeviceBlock::object)) {
        SetLastErrorText("operator new asked for more than the object's size");
        return nullptr;
    }
    if (InterlockedCompareExchange(&liveObjects, 1, 0) != 0) {
        Fail("a headset object is open already");
        return nullptr;
    }
    DeviceBlock* block = OpenDevice();
    if (block == nullptr) {
        InterlockedExchange(&liveObjects, 0);
        return nullptr;
    }
    return block->object;
}

void KestoDevice::operator delete(void* p) {
    if (p == nullptr) return;
    DeviceBlock* block = BlockOf(p);
    block->~DeviceBlock();
    HeapFree(GetProcessHeap(), 0, block);
    InterlockedExchange(&liveObjects, 0);
}

// The reader runs from operator new on; there is nothing left to prepare.
KestoDevice::KestoDevice() {}

KestoDevice::~KestoDevice() { BlockOf(this)->session->Stop(); }

long KestoDevice::PollHeadTrackerRawData(_KestoDeviceData* data) {
    if (data == nullptr) return -1;
    diy::Attitude a;
    const bool has_sample = BlockOf(this)->session->CurrentAttitude(a);
    std::memset(data->device_private, 0, sizeof data->device_private);
    data->yaw = static_cast<float>(a.yaw);
    data->pitch = static_cast<float>(a.pitch);
    data->roll = static_cast<float>(a.roll);
    return has_sample ? 0 : 1;
}

long KestoDevice::GetProperty(_KestoDisplayType display, _KestoProperty property, int* value) {
    if (value == nullptr || display != KESTO_DISPLAY_DEFAULT || property != KESTO_PROPERTY_KEEP_ALIVE_PERIOD) return -1;
    *value = kKeepAlivePeriodS;
    return 0;
}

long KestoDevice::KeepAlive() { return 0; }

long KestoDevice::ResetMouseTracking() {
    BlockOf(this)->session->Recentre();
    return 0;
}
