// Headset stand-in built the way the maker builds its library: Microsoft's
// C++ binary interface (clang for i686-pc-windows-msvc, lld-link), no C
// runtime. Same scenario lines and call log as testbed/standins/kesto_standin:
//   headset new RESULT...            "object" or "null" per operator new call;
//                                    the last repeats
//   headset attitude YAW PITCH ROLL  radians of successive polls; the last repeats
//   headset period SECONDS|never     what GetProperty stores for the keep-alive
//                                    period (default display)
#include "kesto_device.h"

#include "kernel32_calls.h"
#include "text_io.h"

namespace {

// Kept a plain aggregate, since both the script entries and the poll's fallback value are
// brace-initialised.
struct Attitude {
    float yaw, pitch, roll;  // radians
};

const int kMaxResults = 64;
const int kMaxAttitudes = 256;

// Fixed arrays stand in for growing containers, as there is no C runtime to supply them. Results
// and attitudes beyond the two limits are dropped without a message.
struct Script {
    bool loaded;
    int newResultCount;
    bool newResults[kMaxResults];  // true: an object
    int attitudeCount;
    Attitude attitudes[kMaxAttitudes];
    int period;  // seconds; -1: never known
};

// With no scenario lines the empty lists mean that operator new hands out an object whenever none
// is live, polls read zero angles, and the period is 30.
Script script = {false, 0, {}, 0, {}, 30};
// Both counters run for as long as the library stays loaded. Deleting the object and making
// another does not restart the scripted results or attitudes.
unsigned long newCalls = 0;
unsigned long polls = 0;
void* object = nullptr;

// The owner word is already removed, so the keyword is words[0]. Repeated "new" and "attitude"
// lines add to their lists, while a later "period" line replaces an earlier one.
void ReadLine(const msabi::ScenarioLine& line, void*) {
    using msabi::SameText;
    if (line.count >= 2 && SameText(line.words[0], "new")) {
        for (int i = 1; i < line.count && script.newResultCount < kMaxResults; ++i)
            script.newResults[script.newResultCount++] = SameText(line.words[i], "object");
    } else if (line.count >= 4 && SameText(line.words[0], "attitude") && script.attitudeCount < kMaxAttitudes) {
        script.attitudes[script.attitudeCount++] = {msabi::ParseFloat(line.words[1]), msabi::ParseFloat(line.words[2]),
                                                    msabi::ParseFloat(line.words[3])};
    } else if (line.count >= 2 && SameText(line.words[0], "period")) {
        script.period = SameText(line.words[1], "never") ? -1 : msabi::ParseInt(line.words[1]);
    }
}

void Load() {
    // Operator new is the only caller, so a poll or property call made before it sees the
    // defaults. The flag keeps a second object from appending the same lines again.
    if (script.loaded) return;
    script.loaded = true;
    msabi::ForEachScenarioLine("headset", ReadLine, nullptr);
}

const char* Self(const void* self) { return self != nullptr && self == object ? "object" : "BAD-THIS"; }

msabi::LogLine Call(const char* member, const void* self) {
    msabi::LogLine line;
    line.Text("kesto ").Text(member).Text(" ").Text(Self(self));
    return line;
}

}  // namespace

void* KestoDevice::operator new(size_t size) noexcept {
    Load();
    const unsigned long call = newCalls++;
    const int last = script.newResultCount - 1;
    // For "new object null" last is 1: call 0 gives an object, call 1 and every later one give
    // null.
    const bool give = last < 0 || script.newResults[call < static_cast<unsigned long>(last) ? call : last];
    msabi::LogLine line;
    line.Text("kesto operator new size=").Int(static_cast<long>(size));
    // One object lives at a time. A request refused for that reason has still used up its scripted
    // result, because newCalls has already moved on.
    if (!give || object != nullptr) {
        line.Text(" -> null").Write();
        return nullptr;
    }
    object = HeapAlloc(GetProcessHeap(), K32_HEAP_ZERO_MEMORY, size != 0 ? size : 1);
    line.Text(" -> object").Write();
    return object;
}

void KestoDevice::operator delete(void* p) {
    msabi::LogLine line;
    // Logged before the free, while object still holds the address that Self compares with.
    line.Text("kesto operator delete ").Text(Self(p)).Write();
    // A null or foreign pointer is only logged, as BAD-THIS, and the live object stays.
    if (p != nullptr && p == object) {
        HeapFree(GetProcessHeap(), 0, p);
        object = nullptr;
    }
}

KestoDevice::KestoDevice() { Call("KestoDevice", this).Write(); }

KestoDevice::~KestoDevice() { Call("~KestoDevice", this).Write(); }

long KestoDevice::PollHeadTrackerRawData(_KestoDeviceData* data) {
    const int last = script.attitudeCount - 1;
    // With three attitudes, polls 0, 1 and 2 serve entries 0, 1 and 2, and poll 7 serves entry 2
    // again.
    const Attitude a = last < 0 ? Attitude{0.0f, 0.0f, 0.0f}
                                : script.attitudes[polls < static_cast<unsigned long>(last) ? polls : last];
    // Counted even when data is null, so such a poll also uses up an attitude.
    ++polls;
    Call("PollHeadTrackerRawData", this).Text(" data=").Text(data != nullptr ? "record" : "null").Write();
    if (data != nullptr) {
        // The private bytes are overwritten with a fixed nonzero pattern on each poll, so nothing
        // the caller left there survives.
        for (unsigned char& b : data->device_private) b = 0xA5;
        data->yaw = a.yaw;
        data->pitch = a.pitch;
        data->roll = a.roll;
    }
    return 0;
}

long KestoDevice::GetProperty(_KestoDisplayType display, _KestoProperty property, int* value) {
    const bool known = display == KESTO_DISPLAY_DEFAULT && property == KESTO_PROPERTY_KEEP_ALIVE_PERIOD;
    // An unknown display or property and a period of "never" look the same to the caller: -1 is
    // stored and -1 returned.
    const int stored = known ? script.period : -1;
    if (value != nullptr) *value = stored;
    Call("GetProperty", this)
        .Text(" display=")
        .Int(display)
        .Text(" property=")
        .Int(property)
        .Text(" -> ")
        .Int(stored)
        .Write();
    return known && stored >= 0 ? 0 : -1;
}

long KestoDevice::KeepAlive() {
    Call("KeepAlive", this).Write();
    return 0;
}

long KestoDevice::ResetMouseTracking() {
    Call("ResetMouseTracking", this).Write();
    return 0;
}
