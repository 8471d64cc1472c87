/*
 * Opens the headset by calling the library's C++ members through pointers looked up by decorated
 * name, with no import library involved. ProbeHeadset loads the module, Probe takes one object
 * through its whole life, and the module is freed afterwards. What the probe finds goes out
 * through Report, and the outcome travels back to the caller.
 */
#include "headset_probe.h"

#include <windows.h>

#include "headset_members.h"
#include "kesto_device.h"

namespace {

// The members in Microsoft's binary interface: static members __cdecl,
// the others __thiscall (this in ECX, the callee pops its arguments).
typedef void*(__cdecl* NewCall)(size_t size);
typedef void(__cdecl* DeleteCall)(void* memory);
typedef void*(__thiscall* ConstructorCall)(void* self);  // returns this
typedef void(__thiscall* DestructorCall)(void* self);
typedef long(__thiscall* PollCall)(void* self, _KestoDeviceData* data);
typedef long(__thiscall* GetPropertyCall)(void* self, _KestoDisplayType display, _KestoProperty property, int* value);
// The optional plain C export (see headset_members.h).
typedef size_t(__cdecl* LastErrorCall)(char* text, size_t size);

// Gives null when the library lacks the name. Nothing checks that Call fits the member, and a
// wrong calling convention or parameter list would corrupt the stack.
template <typename Call>
Call Member(HMODULE library, HeadsetMember member) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(library, HEADSET_MEMBER_NAMES[member])));
}

// The library's own reason for its last failure, from the export a
// library may offer for it (the maker's has none), made printable and
// bounded; false when there is none.
const size_t kReasonBytes = 200;
bool LibraryReason(HMODULE library, char (&reason)[kReasonBytes]) {
    const auto lastError =
        reinterpret_cast<LastErrorCall>(reinterpret_cast<void*>(GetProcAddress(library, HEADSET_LAST_ERROR_EXPORT)));
    if (lastError == nullptr) return false;
    // Zero-filled, and closed with a NUL after the call, so that the loop below ends whatever the
    // export wrote.
    char text[kReasonBytes] = {};
    lastError(text, sizeof text);
    text[sizeof text - 1] = '\0';
    size_t n = 0;
    for (size_t i = 0; text[i] != '\0' && n + 1 < kReasonBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        reason[n++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    reason[n] = '\0';
    return n > 0;
}

double Degrees(float radians) { return static_cast<double>(radians) * 180.0 / 3.14159265358979323846; }

// Does by hand what new and delete expressions would do: operator new, constructor, use,
// destructor, operator delete. The memory comes from the library, so it must go back through the
// library's own operator delete.
CheckOutcome Probe(HMODULE library) {
    const auto allocate = Member<NewCall>(library, MEMBER_NEW);
    const auto release = Member<DeleteCall>(library, MEMBER_DELETE);
    const auto construct = Member<ConstructorCall>(library, MEMBER_CONSTRUCTOR);
    const auto destruct = Member<DestructorCall>(library, MEMBER_DESTRUCTOR);
    const auto poll = Member<PollCall>(library, MEMBER_POLL);
    const auto getProperty = Member<GetPropertyCall>(library, MEMBER_GET_PROPERTY);
    // Tested before the first call, so that no object is created that could not be destroyed
    // again. Only the members used here are looked up, not MEMBER_KEEP_ALIVE or MEMBER_RECENTRE.
    if (!allocate || !release || !construct || !destruct || !poll || !getProperty) {
        Report(CHECK_FAILED, L"probe: KestoDevice_DLL.dll lacks a member");
        return CHECK_FAILED;
    }
    void* headset = allocate(1);  // the class shows no data members
    // Null is how the library says that it could not open the headset. The constructor must not
    // run on it, and there is nothing to release.
    if (headset == nullptr) {
        char reason[kReasonBytes];
        if (LibraryReason(library, reason)) {
            Report(CHECK_WARNING, L"probe: the headset could not be opened: %hs", reason);
        } else {
            Report(CHECK_WARNING, L"probe: the headset could not be opened");
            ReportDetail(L"Check that it is connected and switched on, and that Halvex.exe is not running.");
        }
        return CHECK_WARNING;
    }
    construct(headset);
    // Zeroed so that a field the poll leaves alone prints as 0.00 instead of stack contents.
    _KestoDeviceData data = {};
    poll(headset, &data);
    // Starts negative so that a call which leaves it untouched counts as "not reported"; 0 is a
    // valid period.
    int period = -1;
    getProperty(headset, KESTO_DISPLAY_DEFAULT, KESTO_PROPERTY_KEEP_ALIVE_PERIOD, &period);
    destruct(headset);
    release(headset);
    Report(CHECK_OK, L"probe: yaw %.2f, pitch %.2f, roll %.2f degrees", Degrees(data.yaw), Degrees(data.pitch),
           Degrees(data.roll));
    if (period >= 0) {
        ReportDetail(L"keep-alive period %d s", period);
    } else {
        ReportDetail(L"keep-alive period not reported (%d): Nodair then sends a keep-alive every cycle", period);
    }
    return CHECK_OK;
}

}  // namespace

CheckOutcome ProbeHeadset(const std::wstring& library) {
    HMODULE loaded = LoadLibraryW(library.c_str());
    if (loaded == nullptr) {
        Report(CHECK_FAILED, L"probe: KestoDevice_DLL.dll cannot be loaded (error %lu)", GetLastError());
        return CHECK_FAILED;
    }
    const CheckOutcome outcome = Probe(loaded);
    // Only after Probe has returned, since its member pointers lead into this module.
    FreeLibrary(loaded);
    return outcome;
}
