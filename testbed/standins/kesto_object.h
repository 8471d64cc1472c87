// What the headset stand-ins share: the one device object they give out (on
// the process heap), its name in the call log, and the keep-alive period
// the device reports (scenario line "headset period SECONDS|never").
#ifndef TESTBED_KESTO_OBJECT_H
#define TESTBED_KESTO_OBJECT_H

#include <cstddef>
#include <string>
#include <vector>

namespace kesto_object {

// The object given out, or null.
extern void* object;
// Seconds, or -1 for never.
extern int period;

// "object" for the object given out, "BAD-THIS" for anything else.
const char* Self(const void* self);
// The object, zeroed; null when there is one already or the heap is full.
void* Allocate(std::size_t size);
// Frees p when it is the object; true then.
bool Free(void* p);
// Takes a "period" scenario line (its words without "headset"); false for another.
bool TakePeriodLine(const std::vector<std::string>& words);

}  // namespace kesto_object

#endif
