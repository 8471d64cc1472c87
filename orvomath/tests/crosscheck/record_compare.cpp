/*
 * Judges two raw records field by field against a tolerance and collects both the mismatches and
 * the statistics for the final report. The field list is built once from the test kit's table, and
 * coverage_problem can prove that it fills the record without gaps. compare_records then walks
 * that list: reserved bytes must match and stay unchanged, integers must be identical, and doubles
 * pass through a chain of ever weaker criteria. The helpers above it supply the ulp distance, the
 * message texts and the special case of a derived roll. The caller owns the statistics and the
 * mismatch list, which grow from call to call.
 */
#include "record_compare.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "orvomath.h"
#include "record_fields.h"

namespace orvo_cross {

namespace {

// Any kind not listed becomes Reserved, so it is compared byte by byte and must never change
// within a stream.
FieldType type_of(orvo_testkit::FieldKind k) {
    using orvo_testkit::FieldKind;
    switch (k) {
    case FieldKind::Double:
        return FieldType::Double;
    case FieldKind::Int32:
        return FieldType::Int32;
    case FieldKind::UInt32:
        return FieldType::UInt32;
    case FieldKind::Int8:
        return FieldType::Int8;
    case FieldKind::UInt8:
        return FieldType::UInt8;
    default:
        return FieldType::Reserved;
    }
}

// The test kit's field table, axis blocks expanded, and the tail padding.
std::vector<Field> build_fields() {
    std::vector<Field> f;
    // A negative block marks a field outside the axis blocks, which keeps its plain name; block 2
    // gives names such as "gyro_axis[2].gyro_incr".
    orvo_testkit::for_each_field([&](const char* name, int block, size_t offset, size_t size,
                                     orvo_testkit::FieldKind kind, double magnitude) {
        const std::string full = block < 0 ? std::string(name) : "gyro_axis[" + std::to_string(block) + "]." + name;
        // Reserved areas count in bytes, other fields in elements: 24 bytes of doubles give a
        // count of 3. In both cases count times element_size gives back the size in bytes, which
        // coverage_problem relies on.
        const size_t count = kind == orvo_testkit::FieldKind::Reserved ? size : size / orvo_testkit::element_size(kind);
        f.push_back({full, offset, count, type_of(kind), magnitude});
    });
    // Without this entry the fields would end before sizeof(TrackerState) whenever the record has
    // tail padding, and the coverage check would fail.
    f.push_back({"(tail padding)", orvo_testkit::kRecordEnd, orvo_testkit::kTailPadding, FieldType::Reserved, 0});
    return f;
}

size_t element_size(FieldType t) {
    switch (t) {
    case FieldType::Double:
        return 8;
    case FieldType::Int32:
    case FieldType::UInt32:
        return 4;
    default:
        return 1;
    }
}

double load_double(const uint8_t* p) {
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

uint64_t bits_of(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Monotonic map of doubles onto integers: -0 and +0 both map to 0.
int64_t ordered(double d) {
    // Neighbouring doubles map to neighbouring integers. The smallest positive double maps to 1
    // and the smallest negative one to -1, so distances stay meaningful across zero. The magnitude
    // has its top bit clear, so negating it cannot overflow.
    const uint64_t u = bits_of(d);
    const uint64_t magnitude = u & 0x7fffffffffffffffull;
    return (u >> 63) ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

// A reserved area is reported as a whole, since its message gives the byte position; an index
// appears only for fields with several elements.
std::string element_name(const Field& f, size_t i) {
    if (f.count == 1 || f.type == FieldType::Reserved) return f.name;
    return f.name + "[" + std::to_string(i) + "]";
}

std::string integer_text(FieldType t, const uint8_t* p) {
    char buf[32];
    switch (t) {
    case FieldType::Int32: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        std::snprintf(buf, sizeof buf, "%" PRId32, v);
        break;
    }
    case FieldType::UInt32: {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        std::snprintf(buf, sizeof buf, "%" PRIu32, v);
        break;
    }
    case FieldType::Int8:
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(static_cast<int8_t>(*p)));
        break;
    default:
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(*p));
        break;
    }
    return buf;
}

std::string double_text(double a, double b, uint64_t ulps, double abs) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.17g vs %.17g (%" PRIu64 " ulps, abs %.3g)", a, b, ulps, abs);
    return buf;
}

// Keeps the largest difference seen so far, by ulps or by absolute size. The first call always
// stores its values, and on a tie the earlier place is kept.
void note(Extreme& e, uint32_t stream, uint32_t record, const std::string& field, double a, double b, uint64_t ulps,
          double abs, bool by_ulps) {
    const bool larger = by_ulps ? ulps > e.ulps : abs > e.abs;
    if (e.seen && !larger) return;
    e = {true, stream, record, field, a, b, ulps, abs};
}

// First differing byte of a reserved area, or -1.
long first_difference(const uint8_t* x, const uint8_t* y, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return static_cast<long>(i);
    return -1;
}

// Offset of the roll that Euler_Conv derives in this call, or 0 (no double
// lies at 0 but gyro_offset[0], which is never derived).
size_t derived_roll_offset(const uint8_t* a, const uint8_t* before_a) {
    // The starting record has no call behind it, so nothing in it was derived.
    if (!before_a) return 0;
    int32_t mode;
    std::memcpy(&mode, a + offsetof(TrackerState, mode_code), sizeof mode);
    if (!ORVO_TWO_FRAME_MODE(mode)) return 0;
    // The flag is taken from the record before the call, when it still tells which frame led on
    // entry; the roll of the other frame is the derived one. A flag of 0 therefore selects
    // orient_roll_alt.
    return before_a[offsetof(TrackerState, euler_alt_frame)] == 0 ? offsetof(TrackerState, orient_roll_alt)
                                                                  : offsetof(TrackerState, orient_roll);
}

// Both within reach of 0, or both within reach of the same one of +-pi.
bool near_same_end(double x, double y, double reach) {
    // Short of pi by about 3e-15, which does not matter against a reach of about 1.2e-7 at the
    // default bound.
    const double pi = 3.14159265358979;
    if (std::fabs(x) <= reach && std::fabs(y) <= reach) return true;
    // The signs must agree, so a value near pi never matches one near -pi, although both describe
    // the same angle.
    return (x > 0) == (y > 0) && std::fabs(std::fabs(x) - pi) <= reach && std::fabs(std::fabs(y) - pi) <= reach;
}

}  // namespace

const std::vector<Field>& record_fields() {
    static const std::vector<Field> fields = build_fields();
    return fields;
}

// Expects the fields in order of offset and returns the first gap or overlap, or an empty text if
// there is none. After three doubles at offset 0 the next field must start at 24.
std::string coverage_problem(const std::vector<Field>& fields, size_t record_size) {
    size_t at = 0;
    for (const Field& f : fields) {
        if (f.offset != at)
            return f.name + " starts at " + std::to_string(f.offset) + ", expected " + std::to_string(at);
        at += f.count * element_size(f.type);
    }
    if (at != record_size)
        return "fields end at " + std::to_string(at) + ", record size " + std::to_string(record_size);
    return "";
}

// The subtraction is done unsigned because the distance between a large positive and a large
// negative double can exceed the range of int64_t.
uint64_t ulp_distance(double a, double b) {
    const int64_t x = ordered(a), y = ordered(b);
    return x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
                 : static_cast<uint64_t>(y) - static_cast<uint64_t>(x);
}

// One ulp at the field's typical magnitude, times the allowed number. For a scale of 1.0 and 64
// ulps this is 64 * 2^-52, about 1.4e-14.
double absolute_floor(const Field& f, const Tolerance& tol) {
    const double ulp = std::nextafter(f.scale, std::numeric_limits<double>::infinity()) - f.scale;
    return tol.max_ulps * ulp;
}

// Both records must be full TrackerState images, and `start_a` and `start_b` the first records of
// the same stream. Only `before_a` may be null. A field that fails does not end the walk, so one
// record can add several mismatches.
void compare_records(const uint8_t* a, const uint8_t* b, const uint8_t* start_a, const uint8_t* start_b,
                     const uint8_t* before_a, uint32_t stream, uint32_t record, const Tolerance& tol, Stats& stats,
                     std::vector<Mismatch>& mismatches) {
    const size_t derived_roll = derived_roll_offset(a, before_a);
    // Grows with the square root of the bound: 64 ulps give sqrt(2^-46) = 2^-23, about 1.2e-7.
    const double roll_reach = std::sqrt(2 * tol.max_ulps * std::ldexp(1.0, -53));
    for (const Field& f : record_fields()) {
        const uint8_t* pa = a + f.offset;
        const uint8_t* pb = b + f.offset;
        if (f.type == FieldType::Reserved) {
            long i = first_difference(pa, pb, f.count);
            // A difference between the files is reported alone; the check against the starting
            // records runs only when both sides agree, so an area adds at most one mismatch per
            // record.
            if (i >= 0) {
                mismatches.push_back({stream, record, f.name,
                                      "byte " + std::to_string(i) + " differs: " + std::to_string(pa[i]) + " vs " +
                                          std::to_string(pb[i])});
                continue;
            }
            i = first_difference(pa, start_a + f.offset, f.count);
            if (i < 0) i = first_difference(pb, start_b + f.offset, f.count);
            if (i >= 0)
                mismatches.push_back(
                    {stream, record, f.name, "changed since the stream's start (byte " + std::to_string(i) + ")"});
            continue;
        }
        if (f.type != FieldType::Double) {
            const size_t n = element_size(f.type);
            for (size_t i = 0; i < f.count; ++i) {
                if (std::memcmp(pa + i * n, pb + i * n, n) != 0)
                    mismatches.push_back(
                        {stream, record, element_name(f, i),
                         integer_text(f.type, pa + i * n) + " vs " + integer_text(f.type, pb + i * n)});
            }
            continue;
        }
        const double floor = absolute_floor(f, tol);
        for (size_t i = 0; i < f.count; ++i) {
            const double x = load_double(pa + 8 * i);
            const double y = load_double(pb + 8 * i);
            ++stats.doubles;
            // Comparing bits also settles equal NaNs. +0 and -0 differ here, but later have
            // distance 0 and pass, unless bitwise equality is demanded.
            if (bits_of(x) == bits_of(y)) {
                ++stats.identical;
                continue;
            }
            const std::string name = element_name(f, i);
            // Leaves the chain before any extreme is noted, so in this mode the report shows
            // "none" for the largest differences.
            if (tol.bitwise) {
                mismatches.push_back({stream, record, name,
                                      double_text(x, y, ulp_distance(x, y), std::fabs(x - y)) + ", not bitwise equal"});
                continue;
            }
            const bool nan_x = std::isnan(x), nan_y = std::isnan(y);
            // NaNs must be sorted out before the distances are taken, because neither ulps nor an
            // absolute difference means anything for them.
            if (nan_x && nan_y) {
                ++stats.nan_pairs;
                continue;
            }
            if (nan_x || nan_y) {
                mismatches.push_back({stream, record, name, double_text(x, y, 0, 0) + ": one side is NaN"});
                continue;
            }
            const uint64_t ulps = ulp_distance(x, y);
            const double abs = std::fabs(x - y);
            note(stats.max_ulps, stream, record, name, x, y, ulps, abs, true);
            note(stats.max_abs, stream, record, name, x, y, ulps, abs, false);
            const bool near_ulps = static_cast<double>(ulps) <= tol.max_ulps;
            // Near zero, tiny differences span huge numbers of ulps: at scale 1.0, 1e-15 against
            // 2e-15 is far beyond 64 ulps but passes, being below 1.4e-14. Such passes are counted
            // apart.
            if (abs <= floor) {
                if (!near_ulps) ++stats.floor_passes;
                continue;
            }
            if (!near_ulps && f.offset == derived_roll && near_same_end(x, y, roll_reach)) {
                ++stats.roll_passes;
                note(stats.max_roll, stream, record, name, x, y, ulps, abs, false);
                continue;
            }
            // Reached only by values that neither the floor nor the roll exception let through, so
            // this maximum shows how close the run came to the ulp bound.
            note(stats.max_ulps_outside_floor, stream, record, name, x, y, ulps, abs, true);
            // Large values pass here: at scale 1.0 a single ulp of 1000 is about 1.1e-13, already
            // above the floor, yet well within 64 ulps.
            if (near_ulps) continue;
            mismatches.push_back({stream, record, name, double_text(x, y, ulps, abs)});
        }
    }
}

}  // namespace orvo_cross
