#include "record_compare.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "orvomath.h"

namespace orvo_cross {

namespace {

// Typical magnitudes: angles and angle rates stay below 8 (unwrapped
// histories reach about 2 pi), accelerations below 2 g.
constexpr double kAngle = 8;
constexpr double kAccel = 2;
constexpr double kMag = 1024;

template <typename T>
size_t elements(size_t bytes) {
    return bytes / sizeof(T);
}

std::vector<Field> build_fields() {
    std::vector<Field> f;
#define ORVO_D(name, scale) \
    f.push_back({#name, offsetof(TrackerState, name), elements<double>(sizeof(TrackerState::name)), FieldType::Double, scale})
#define ORVO_R(name) \
    f.push_back({#name, offsetof(TrackerState, name), sizeof(TrackerState::name), FieldType::Reserved, 0})
#define ORVO_I(name, type) f.push_back({#name, offsetof(TrackerState, name), 1, type, 0})

    ORVO_D(gyro_offset, 4);
    ORVO_R(reserved_0);
    ORVO_D(acc_offset_z, kMag);
    ORVO_R(reserved_1);
    ORVO_D(gyro_sensitivity, kAngle);
    ORVO_R(reserved_2);
    ORVO_D(acc_scale_z, 128);
    ORVO_R(reserved_3);
    ORVO_D(gyro_deadband, kAngle);
    ORVO_D(mag_inclination_deg, 128);
    ORVO_D(rate_tolerance_deg, kAngle);
    ORVO_D(comp_gain, kAngle);
    ORVO_R(reserved_4);
    ORVO_I(calc_options, FieldType::UInt32);
    ORVO_I(mode_code, FieldType::Int32);
    ORVO_I(comp_calib_request, FieldType::Int8);
    ORVO_R(reserved_5);
    ORVO_D(acc_raw_z, kMag);
    ORVO_R(reserved_6);

    for (int i = 0; i < 6; ++i) {
        const std::string prefix = "gyro_axis[" + std::to_string(i) + "].";
        const size_t base = offsetof(TrackerState, gyro_axis) + i * sizeof(GyroAxisBlock);
#define ORVO_B(name, type, scale) \
    f.push_back({prefix + #name, base + offsetof(GyroAxisBlock, name), \
                 type == FieldType::Reserved ? sizeof(GyroAxisBlock::name) : elements<double>(sizeof(GyroAxisBlock::name)), \
                 type, scale})
        ORVO_B(gyro_rate_hist, FieldType::Double, kAngle);
        ORVO_B(gyro_sign_ref, FieldType::Double, kAngle);
        ORVO_B(gyro_incr, FieldType::Double, kAngle);
        ORVO_B(gyro_accum, FieldType::Double, 512);  // the caller's sums and counts
        ORVO_B(reserved_0, FieldType::Reserved, 0);
        ORVO_B(gyro_sign_ref_prev, FieldType::Double, kAngle);
        ORVO_B(reserved_1, FieldType::Reserved, 0);
        ORVO_B(gyro_incr_prev, FieldType::Double, kAngle);
        ORVO_B(gyro_incr_prev2, FieldType::Double, kAngle);
#undef ORVO_B
    }

    ORVO_D(acc_roll_hist, kAngle);
    ORVO_D(acc_pitch_hist, kAngle);
    ORVO_D(acc_spare_hist, kAngle);
    ORVO_D(acc_roll_alt_hist, kAngle);
    ORVO_D(acc_pitch_alt_hist, kAngle);
    ORVO_D(acc_spare_alt_hist, kAngle);
    ORVO_D(mag_heading_hist, kAngle);
    ORVO_D(mag_heading_alt_hist, kAngle);
    ORVO_D(acc_x_hist, kAccel);
    ORVO_D(acc_y_hist, kAccel);
    ORVO_D(acc_z_hist, kAccel);
    ORVO_D(acc_x_avg, kAccel);
    ORVO_D(acc_y_avg, kAccel);
    ORVO_D(acc_z_avg, kAccel);
    ORVO_D(gyro_roll_rate_avg, kAngle);
    ORVO_D(gyro_pitch_rate_avg, kAngle);
    ORVO_D(gyro_yaw_rate_avg, kAngle);
    ORVO_D(acc_roll_rate, kAngle);
    ORVO_D(acc_pitch_rate, kAngle);
    ORVO_D(mag_heading_rate, kAngle);
    ORVO_D(gyro_roll_rate_alt_avg, kAngle);
    ORVO_D(gyro_pitch_rate_alt_avg, kAngle);
    ORVO_D(gyro_yaw_rate_alt_avg, kAngle);
    ORVO_D(acc_roll_alt_rate, kAngle);
    ORVO_D(acc_pitch_alt_rate, kAngle);
    ORVO_D(mag_heading_alt_rate, kAngle);
    ORVO_D(acc_roll_avg, kAngle);
    ORVO_D(acc_pitch_avg, kAngle);
    ORVO_D(mag_heading_avg, kAngle);
    ORVO_D(acc_roll_alt_avg, kAngle);
    ORVO_D(acc_pitch_alt_avg, kAngle);
    ORVO_D(mag_heading_alt_avg, kAngle);
    ORVO_D(loc_acc_x, kAccel);
    ORVO_D(loc_acc_y, kAccel);
    ORVO_D(loc_acc_z, kAccel);
    ORVO_R(reserved_7);
    ORVO_D(acc_roll, kAngle);
    ORVO_D(acc_pitch, kAngle);
    ORVO_D(mag_heading, kAngle);
    ORVO_D(orient_roll, kAngle);
    ORVO_D(orient_pitch, kAngle);
    ORVO_D(orient_yaw, kAngle);
    ORVO_D(gyro_yaw_rate, kAngle);
    ORVO_D(gyro_pitch_rate, kAngle);
    ORVO_D(gyro_roll_rate, kAngle);
    ORVO_D(gyro_yaw_rate_alt, kAngle);
    ORVO_D(gyro_pitch_rate_alt, kAngle);
    ORVO_D(gyro_roll_rate_alt, kAngle);
    ORVO_D(acc_roll_alt, kAngle);
    ORVO_D(acc_pitch_alt, kAngle);
    ORVO_D(mag_heading_alt, kAngle);
    ORVO_D(orient_roll_alt, kAngle);
    ORVO_D(orient_pitch_alt, kAngle);
    ORVO_D(orient_yaw_alt, kAngle);
    ORVO_D(euler_heading_abs, kAngle);
    ORVO_D(mag_heading_offset, kAngle);
    ORVO_D(mag_field_strength, kMag);
    ORVO_D(mag_z_sign_limit, kAngle);
    ORVO_D(gyro_rate_norm, kAngle);
    ORVO_D(handle_band_hi, kAngle);
    ORVO_D(handle_band_lo, kAngle);
    ORVO_D(handle_offset, kAngle);
    ORVO_R(reserved_8);
    ORVO_I(status_bits, FieldType::UInt8);
    f.push_back({"gyro_still_count", offsetof(TrackerState, gyro_still_count), 6, FieldType::UInt8, 0});
    ORVO_I(euler_alt_frame, FieldType::UInt8);
    ORVO_R(reserved_9);
    ORVO_D(acc_x, kAccel);
    ORVO_D(acc_y, kAccel);
    ORVO_D(acc_z, kAccel);
    ORVO_D(mag_x, kMag);
    ORVO_D(mag_y, kMag);
    ORVO_D(mag_z, kMag);
    ORVO_R(reserved_10);
    ORVO_I(comp_still_count, FieldType::Int8);
    ORVO_I(comp_rest_count, FieldType::Int8);
    const size_t end = offsetof(TrackerState, comp_rest_count) + 1;
    f.push_back({"(tail padding)", end, sizeof(TrackerState) - end, FieldType::Reserved, 0});
#undef ORVO_D
#undef ORVO_R
#undef ORVO_I
    return f;
}

size_t element_size(FieldType t) {
    switch (t) {
        case FieldType::Double: return 8;
        case FieldType::Int32:
        case FieldType::UInt32: return 4;
        default: return 1;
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
    const uint64_t u = bits_of(d);
    const uint64_t magnitude = u & 0x7fffffffffffffffull;
    return (u >> 63) ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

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
        case FieldType::Int8: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(static_cast<int8_t>(*p))); break;
        default: std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(*p)); break;
    }
    return buf;
}

std::string double_text(double a, double b, uint64_t ulps, double abs) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.17g vs %.17g (%" PRIu64 " ulps, abs %.3g)", a, b, ulps, abs);
    return buf;
}

void note(Extreme& e, uint32_t stream, uint32_t record, const std::string& field, double a, double b,
          uint64_t ulps, double abs, bool by_ulps) {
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
    if (!before_a) return 0;
    int32_t mode;
    std::memcpy(&mode, a + offsetof(TrackerState, mode_code), sizeof mode);
    if (mode != ORVO_MODE_511 && mode != ORVO_MODE_1023) return 0;
    return before_a[offsetof(TrackerState, euler_alt_frame)] == 0 ? offsetof(TrackerState, orient_roll_alt)
                                                                 : offsetof(TrackerState, orient_roll);
}

// Both within reach of 0, or both within reach of the same one of +-pi.
bool near_same_end(double x, double y, double reach) {
    const double pi = 3.14159265358979;
    if (std::fabs(x) <= reach && std::fabs(y) <= reach) return true;
    return (x > 0) == (y > 0) && std::fabs(std::fabs(x) - pi) <= reach && std::fabs(std::fabs(y) - pi) <= reach;
}

}  // namespace

const std::vector<Field>& record_fields() {
    static const std::vector<Field> fields = build_fields();
    return fields;
}

std::string coverage_problem(const std::vector<Field>& fields, size_t record_size) {
    size_t at = 0;
    for (const Field& f : fields) {
        if (f.offset != at) return f.name + " starts at " + std::to_string(f.offset) + ", expected " + std::to_string(at);
        at += f.count * element_size(f.type);
    }
    if (at != record_size) return "fields end at " + std::to_string(at) + ", record size " + std::to_string(record_size);
    return "";
}

uint64_t ulp_distance(double a, double b) {
    const int64_t x = ordered(a), y = ordered(b);
    return x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
                 : static_cast<uint64_t>(y) - static_cast<uint64_t>(x);
}

double absolute_floor(const Field& f, const Tolerance& tol) {
    const double ulp = std::nextafter(f.scale, std::numeric_limits<double>::infinity()) - f.scale;
    return tol.max_ulps * ulp;
}

void compare_records(const uint8_t* a, const uint8_t* b, const uint8_t* start_a,
                     const uint8_t* start_b, const uint8_t* before_a, uint32_t stream, uint32_t record,
                     const Tolerance& tol, Stats& stats, std::vector<Mismatch>& mismatches) {
    const size_t derived_roll = derived_roll_offset(a, before_a);
    const double roll_reach = std::sqrt(2 * tol.max_ulps * std::ldexp(1.0, -53));
    for (const Field& f : record_fields()) {
        const uint8_t* pa = a + f.offset;
        const uint8_t* pb = b + f.offset;
        if (f.type == FieldType::Reserved) {
            long i = first_difference(pa, pb, f.count);
            if (i >= 0) {
                mismatches.push_back({stream, record, f.name, "byte " + std::to_string(i) + " differs: " +
                                                                  std::to_string(pa[i]) + " vs " + std::to_string(pb[i])});
                continue;
            }
            i = first_difference(pa, start_a + f.offset, f.count);
            if (i < 0) i = first_difference(pb, start_b + f.offset, f.count);
            if (i >= 0) mismatches.push_back({stream, record, f.name, "changed since the stream's start (byte " + std::to_string(i) + ")"});
            continue;
        }
        if (f.type != FieldType::Double) {
            const size_t n = element_size(f.type);
            for (size_t i = 0; i < f.count; ++i) {
                if (std::memcmp(pa + i * n, pb + i * n, n) != 0)
                    mismatches.push_back({stream, record, element_name(f, i),
                                          integer_text(f.type, pa + i * n) + " vs " + integer_text(f.type, pb + i * n)});
            }
            continue;
        }
        const double floor = absolute_floor(f, tol);
        for (size_t i = 0; i < f.count; ++i) {
            const double x = load_double(pa + 8 * i);
            const double y = load_double(pb + 8 * i);
            ++stats.doubles;
            if (bits_of(x) == bits_of(y)) {
                ++stats.identical;
                continue;
            }
            const std::string name = element_name(f, i);
            if (tol.bitwise) {
                mismatches.push_back({stream, record, name, double_text(x, y, ulp_distance(x, y), std::fabs(x - y)) + ", not bitwise equal"});
                continue;
            }
            const bool nan_x = std::isnan(x), nan_y = std::isnan(y);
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
            if (abs <= floor) {
                if (!near_ulps) ++stats.floor_passes;
                continue;
            }
            if (!near_ulps && f.offset == derived_roll && near_same_end(x, y, roll_reach)) {
                ++stats.roll_passes;
                note(stats.max_roll, stream, record, name, x, y, ulps, abs, false);
                continue;
            }
            note(stats.max_ulps_outside_floor, stream, record, name, x, y, ulps, abs, true);
            if (near_ulps) continue;
            mismatches.push_back({stream, record, name, double_text(x, y, ulps, abs)});
        }
    }
}

}  // namespace orvo_cross
