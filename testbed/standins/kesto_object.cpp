// The device object's slot and the members both headset stand-ins define alike.
#include "kesto_object.h"

#include <windows.h>

#include "kesto_device.h"
#include "standin_support.h"

namespace kesto_object {

void* object = nullptr;
int period = 30;

const char* Self(const void* self) { return self != nullptr && self == object ? "object" : "BAD-THIS"; }

void* Allocate(std::size_t size) {
    if (object != nullptr) return nullptr;
    object = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size != 0 ? size : 1);
    return object;
}

bool Free(void* p) {
    if (p == nullptr || p != object) return false;
    HeapFree(GetProcessHeap(), 0, p);
    object = nullptr;
    return true;
}

bool TakePeriodLine(const std::vector<std::string>& words) {
    if (words.size() < 2 || words[0] != "period") return false;
    period = words[1] == "never" ? -1 : static_cast<int>(standin::ParseNumber(words[1]));
    return true;
}

}  // namespace kesto_object

using kesto_object::Self;

KestoDevice::KestoDevice() { standin::Log("kesto KestoDevice %s", Self(this)); }

KestoDevice::~KestoDevice() { standin::Log("kesto ~KestoDevice %s", Self(this)); }

long KestoDevice::GetProperty(_KestoDisplayType display, _KestoProperty property, int* value) {
    const bool known = display == KESTO_DISPLAY_DEFAULT && property == KESTO_PROPERTY_KEEP_ALIVE_PERIOD;
    const int stored = known ? kesto_object::period : -1;
    if (value != nullptr) *value = stored;
    standin::Log("kesto GetProperty %s display=%d property=%d -> %d", Self(this), static_cast<int>(display),
                 static_cast<int>(property), stored);
    return known && stored >= 0 ? 0 : -1;
}

long KestoDevice::KeepAlive() {
    standin::Log("kesto KeepAlive %s", Self(this));
    return 0;
}
