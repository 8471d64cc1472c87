// Headset stand-in: KestoDevice_DLL.dll with the device class. It logs every
// call on one line.
//
// It reads the scenario lines whose first word is "headset"; their grammar is
// in testbed/nodair/scenarios/README.md.
#include "kesto_device.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kesto_object.h"
#include "standin_support.h"

namespace {

// Plays a headset device whose answers come from the scenario and logs the calls made on it.
// operator new is the one place that loads the scenario, so polls and properties asked for earlier
// see the defaults. At most one object lives at a time: operator new hands it out, Self checks
// each call's this pointer against it, and operator delete releases it. Results and attitudes are
// used up call by call, and the last one repeats.
struct Attitude {
    float yaw, pitch, roll;
};

bool loaded = false;
std::vector<bool> newResults;  // true: an object
std::vector<Attitude> attitudes;
unsigned long newCalls = 0;
unsigned long polls = 0;

// An attitude angle: a finite number, or a non-finite value written out.
float ParseAngle(const std::string& text) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    if (text == "nan") return nan;
    if (text == "-nan") return -nan;
    if (text == "inf") return inf;
    if (text == "-inf") return -inf;
    return standin::ParseReal(text);
}

void Load() {
    if (loaded) return;
    loaded = true;
    for (const auto& words : standin::ScenarioLines("headset", {{"new", 1}, {"attitude", 3}, {"period", 1}})) {
        if (words.size() >= 2 && words[0] == "new") {
            for (size_t i = 1; i < words.size(); ++i) {
                if (words[i] != "object" && words[i] != "null") {
                    standin::Fail("scenario: headset new %s is neither object nor null",
                                  standin::Quote(words[i].c_str()).c_str());
                }
                newResults.push_back(words[i] == "object");
            }
        } else if (words.size() >= 4 && words[0] == "attitude") {
            attitudes.push_back({ParseAngle(words[1]), ParseAngle(words[2]), ParseAngle(words[3])});
        } else {
            kesto_object::TakePeriodLine(words);
        }
    }
}

}  // namespace

using kesto_object::Self;

void* KestoDevice::operator new(size_t size) noexcept {
    Load();
    const size_t call = newCalls++;
    const bool give = newResults.empty() ? true : newResults[call < newResults.size() ? call : newResults.size() - 1];
    if (!give || kesto_object::object != nullptr) {
        standin::Log("kesto operator new size=%u -> null", static_cast<unsigned>(size));
        return nullptr;
    }
    void* object = kesto_object::Allocate(size);
    standin::Log("kesto operator new size=%u -> object", static_cast<unsigned>(size));
    return object;
}

void KestoDevice::operator delete(void* p) {
    standin::Log("kesto operator delete %s", Self(p));
    kesto_object::Free(p);
}

long KestoDevice::PollHeadTrackerRawData(_KestoDeviceData* data) {
    const Attitude a = attitudes.empty() ? Attitude{0.0f, 0.0f, 0.0f}
                                         : attitudes[polls < attitudes.size() ? polls : attitudes.size() - 1];
    // A poll with null data uses up an attitude too.
    ++polls;
    standin::Log("kesto PollHeadTrackerRawData %s data=%s", Self(this), data != nullptr ? "record" : "null");
    if (data != nullptr) {
        // Non-zero filler, so a caller cannot count on zeros in the private part.
        memset(data->device_private, 0xA5, sizeof(data->device_private));
        data->yaw = a.yaw;
        data->pitch = a.pitch;
        data->roll = a.roll;
    }
    return 0;
}

long KestoDevice::ResetMouseTracking() {
    standin::Log("kesto ResetMouseTracking %s", Self(this));
    return 0;
}
