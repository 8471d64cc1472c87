// Our own declarations of the headset's device access library
// (KestoDevice_DLL.dll) and its class KestoDevice.
#ifndef NODAIR_KESTO_DEVICE_H
#define NODAIR_KESTO_DEVICE_H

#include <stddef.h>

// KESTODEVICE_BUILDING: the class is defined here and exported by the
// compiler (a Microsoft-ABI build exports the Microsoft names this way).
// KESTODEVICE_EXPORTS_BY_DEF: defined here, exported only through a .def
// (KestoDevice_DLL_exports.def gives a GCC build the Microsoft names).
#if defined(KESTODEVICE_BUILDING)
#define KESTO_API __declspec(dllexport)
#elif defined(KESTODEVICE_EXPORTS_BY_DEF)
#define KESTO_API
#else
#define KESTO_API __declspec(dllimport)
#endif

enum _KestoDisplayType {
    KESTO_DISPLAY_DEFAULT = 0,
};

enum _KestoProperty {
    KESTO_PROPERTY_KEEP_ALIVE_PERIOD = 3,  // seconds, 32-bit int
};

// Filled by PollHeadTrackerRawData; Nodair reads only the attitude.
struct _KestoDeviceData {
    unsigned char device_private[28];
    float yaw;    // radians
    float pitch;  // radians
    float roll;   // radians
};
static_assert(sizeof(_KestoDeviceData) == 40, "_KestoDeviceData is 40 bytes");
static_assert(offsetof(_KestoDeviceData, yaw) == 28, "yaw at byte 28");
static_assert(offsetof(_KestoDeviceData, pitch) == 32, "pitch at byte 32");
static_assert(offsetof(_KestoDeviceData, roll) == 36, "roll at byte 36");

class KESTO_API KestoDevice {
public:
    // May return null when no headset can be opened. Declared noexcept so
    // that the compiler keeps the caller's null test.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p);

    KestoDevice();
    ~KestoDevice();

    long PollHeadTrackerRawData(_KestoDeviceData* data);
    long GetProperty(_KestoDisplayType display, _KestoProperty property, int* value);
    long KeepAlive();
    long ResetMouseTracking();
};

#endif
