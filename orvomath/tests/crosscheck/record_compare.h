// Field-by-field comparison of two TrackerState records.
#ifndef ORVO_CROSSCHECK_RECORD_COMPARE_H
#define ORVO_CROSSCHECK_RECORD_COMPARE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo_cross {

enum class FieldType { Double, Int32, UInt32, Int8, UInt8, Reserved };

struct Field {
    std::string name;
    size_t offset;
    size_t count;  // elements (bytes for Reserved)
    FieldType type;
    double scale;  // Double: typical magnitude, sets the absolute floor
};

// Every byte of TrackerState exactly once, in record order; the six axis
// blocks are expanded ("gyro_axis[3].gyro_rate_hist"), the tail padding is
// listed as a reserved area.
const std::vector<Field>& record_fields();

// Empty when the fields tile [0, record_size) without gap or overlap.
std::string coverage_problem(const std::vector<Field>& fields, size_t record_size);

// Distance between two doubles in units in the last place (0 for +0/-0);
// not meaningful for NaN.
uint64_t ulp_distance(double a, double b);

// Doubles pass when bitwise equal, both NaN, within max_ulps of each other,
// or within max_ulps units in the last place of the field's scale (the
// absolute floor for values near zero).
//
// Why 64: the builds share every operation, constant and rounding; only the
// C runtimes' sin, cos, tan, atan and atan2 may differ, by a last bit. Such
// a difference passes through the call's few dozen further operations, and
// where two nearly equal terms cancel (tilt minus sine, slopes of
// histories) it grows in relative terms, but the error stays a few ulps of
// the operands, not of the small result: hence the floor, 64 ulps of the
// magnitude a field's operands have (8 for angles and angle rates, 2 g for
// accelerations, 1024 for magnetometer values).
//
// One result is ill-conditioned by its formula: Euler_Conv derives the
// following frame's roll as acos(sqrt(q)), and for q within max_ulps ulps of
// 1 a last-bit change of q moves the angle by up to sqrt(2 * max_ulps * 2^-53)
// (2^-23 for 64 ulps). That roll (orient_roll_alt while the primary frame
// led into the call, orient_roll while the alternate led; modes 511 and 1023)
// passes when both values lie within that distance of 0, or of the same one
// of +-pi.
struct Tolerance {
    double max_ulps = 64;
    bool bitwise = false;  // demand bitwise equality of every double instead
};

double absolute_floor(const Field& f, const Tolerance& tol);

struct Extreme {
    bool seen = false;
    uint32_t stream = 0, record = 0;
    std::string field;
    double a = 0, b = 0;
    uint64_t ulps = 0;
    double abs = 0;
};

struct Stats {
    uint64_t doubles = 0;            // double pairs compared
    uint64_t identical = 0;          // of those, bitwise identical
    uint64_t nan_pairs = 0;          // both NaN with different bits
    uint64_t floor_passes = 0;       // beyond max_ulps but within the absolute floor
    uint64_t roll_passes = 0;        // beyond the floor, passed as an ill-conditioned derived roll
    Extreme max_roll;                // largest of those
    Extreme max_ulps;                // largest ulp distance of any pair (near-zero values included)
    Extreme max_ulps_outside_floor;  // largest ulp distance where neither the floor nor the roll rule applies
    Extreme max_abs;                 // largest absolute difference
};

struct Mismatch {
    uint32_t stream, record;
    std::string field;  // with the element index
    std::string detail;
};

// Compares the records a and b of one sample, and the reserved areas of each
// with its stream's starting record. before_a is a's record before this call
// (null for a starting record). Mismatches are appended.
void compare_records(const uint8_t* a, const uint8_t* b, const uint8_t* start_a, const uint8_t* start_b,
                     const uint8_t* before_a, uint32_t stream, uint32_t record, const Tolerance& tol, Stats& stats,
                     std::vector<Mismatch>& mismatches);

}  // namespace orvo_cross

#endif
