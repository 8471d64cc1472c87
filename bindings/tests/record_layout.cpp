// Prints the record's layout from its field table, one field a line:
//   NAME OFFSET SIZE KIND
// with the axis blocks' fields as gyro_axis[K].NAME, then "sizeof SIZE".
// The bindings' layout tests compare their records with this list.
#include <cstdio>

#include "record_fields.h"

namespace {

const char* kind_name(orvo_testkit::FieldKind k) {
    using K = orvo_testkit::FieldKind;
    switch (k) {
    case K::Double:
        return "double";
    case K::Int32:
        return "int32";
    case K::UInt32:
        return "uint32";
    case K::Int8:
        return "int8";
    case K::UInt8:
        return "uint8";
    case K::Reserved:
        return "reserved";
    case K::AxisBlocks:
        break;
    }
    return "?";
}

// MinGW's printf knows no %zu.
unsigned long ul(size_t v) { return static_cast<unsigned long>(v); }

}  // namespace

int main() {
    orvo_testkit::for_each_field(
        [](const char* name, int block, size_t offset, size_t size, orvo_testkit::FieldKind kind, double) {
            if (block >= 0)
                std::printf("gyro_axis[%d].%s %lu %lu %s\n", block, name, ul(offset), ul(size), kind_name(kind));
            else
                std::printf("%s %lu %lu %s\n", name, ul(offset), ul(size), kind_name(kind));
        });
    std::printf("sizeof %lu\n", ul(sizeof(TrackerState)));
    return 0;
}
