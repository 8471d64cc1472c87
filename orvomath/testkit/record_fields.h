// Every field and reserved area of TrackerState and GyroAxisBlock, once, in
// record order: the one list that the tests, the fuzz harness and the
// cross-build comparison build their views of the record from.
#ifndef ORVO_TESTKIT_RECORD_FIELDS_H
#define ORVO_TESTKIT_RECORD_FIELDS_H

#include <cstddef>
#include <cstdint>

#include "orvomath.h"

// X(name, kind, magnitude): kind as FieldKind below; magnitude, for
// doubles, the size their operands typically have (8 for angles and angle
// rates, 2 for accelerations in g, 1024 for raw and magnetometer values).
#define ORVO_AXIS_BLOCK_FIELDS(X)    \
    X(gyro_rate_hist, Double, 8)     \
    X(gyro_sign_ref, Double, 8)      \
    X(gyro_incr, Double, 8)          \
    X(gyro_accum, Double, 512)       \
    X(reserved_0, Reserved, 0)       \
    X(gyro_sign_ref_prev, Double, 8) \
    X(reserved_1, Reserved, 0)       \
    X(gyro_incr_prev, Double, 8)     \
    X(gyro_incr_prev2, Double, 8)

#define ORVO_TRACKER_FIELDS(X)            \
    X(gyro_offset, Double, 4)             \
    X(reserved_0, Reserved, 0)            \
    X(acc_offset_z, Double, 1024)         \
    X(reserved_1, Reserved, 0)            \
    X(gyro_sensitivity, Double, 8)        \
    X(reserved_2, Reserved, 0)            \
    X(acc_scale_z, Double, 128)           \
    X(reserved_3, Reserved, 0)            \
    X(gyro_deadband, Double, 8)           \
    X(mag_inclination_deg, Double, 128)   \
    X(rate_tolerance_deg, Double, 8)      \
    X(comp_gain, Double, 8)               \
    X(reserved_4, Reserved, 0)            \
    X(calc_options, UInt32, 0)            \
    X(mode_code, Int32, 0)                \
    X(comp_calib_request, Int8, 0)        \
    X(reserved_5, Reserved, 0)            \
    X(acc_raw_z, Double, 1024)            \
    X(reserved_6, Reserved, 0)            \
    X(gyro_axis, AxisBlocks, 0)           \
    X(acc_roll_hist, Double, 8)           \
    X(acc_pitch_hist, Double, 8)          \
    X(acc_spare_hist, Double, 8)          \
    X(acc_roll_alt_hist, Double, 8)       \
    X(acc_pitch_alt_hist, Double, 8)      \
    X(acc_spare_alt_hist, Double, 8)      \
    X(mag_heading_hist, Double, 8)        \
    X(mag_heading_alt_hist, Double, 8)    \
    X(acc_x_hist, Double, 2)              \
    X(acc_y_hist, Double, 2)              \
    X(acc_z_hist, Double, 2)              \
    X(acc_x_avg, Double, 2)               \
    X(acc_y_avg, Double, 2)               \
    X(acc_z_avg, Double, 2)               \
    X(gyro_roll_rate_avg, Double, 8)      \
    X(gyro_pitch_rate_avg, Double, 8)     \
    X(gyro_yaw_rate_avg, Double, 8)       \
    X(acc_roll_rate, Double, 8)           \
    X(acc_pitch_rate, Double, 8)          \
    X(mag_heading_rate, Double, 8)        \
    X(gyro_roll_rate_alt_avg, Double, 8)  \
    X(gyro_pitch_rate_alt_avg, Double, 8) \
    X(gyro_yaw_rate_alt_avg, Double, 8)   \
    X(acc_roll_alt_rate, Double, 8)       \
    X(acc_pitch_alt_rate, Double, 8)      \
    X(mag_heading_alt_rate, Double, 8)    \
    X(acc_roll_avg, Double, 8)            \
    X(acc_pitch_avg, Double, 8)           \
    X(mag_heading_avg, Double, 8)         \
    X(acc_roll_alt_avg, Double, 8)        \
    X(acc_pitch_alt_avg, Double, 8)       \
    X(mag_heading_alt_avg, Double, 8)     \
    X(loc_acc_x, Double, 2)               \
    X(loc_acc_y, Double, 2)               \
    X(loc_acc_z, Double, 2)               \
    X(reserved_7, Reserved, 0)            \
    X(acc_roll, Double, 8)                \
    X(acc_pitch, Double, 8)               \
    X(mag_heading, Double, 8)             \
    X(orient_roll, Double, 8)             \
    X(orient_pitch, Double, 8)            \
    X(orient_yaw, Double, 8)              \
    X(gyro_yaw_rate, Double, 8)           \
    X(gyro_pitch_rate, Double, 8)         \
    X(gyro_roll_rate, Double, 8)          \
    X(gyro_yaw_rate_alt, Double, 8)       \
    X(gyro_pitch_rate_alt, Double, 8)     \
    X(gyro_roll_rate_alt, Double, 8)      \
    X(acc_roll_alt, Double, 8)            \
    X(acc_pitch_alt, Double, 8)           \
    X(mag_heading_alt, Double, 8)         \
    X(orient_roll_alt, Double, 8)         \
    X(orient_pitch_alt, Double, 8)        \
    X(orient_yaw_alt, Double, 8)          \
    X(euler_heading_abs, Double, 8)       \
    X(mag_heading_offset, Double, 8)      \
    X(mag_field_strength, Double, 1024)   \
    X(mag_z_sign_limit, Double, 8)        \
    X(gyro_rate_norm, Double, 8)          \
    X(handle_band_hi, Double, 8)          \
    X(handle_band_lo, Double, 8)          \
    X(handle_offset, Double, 8)           \
    X(reserved_8, Reserved, 0)            \
    X(status_bits, UInt8, 0)              \
    X(gyro_still_count, UInt8, 0)         \
    X(euler_alt_frame, UInt8, 0)          \
    X(reserved_9, Reserved, 0)            \
    X(acc_x, Double, 2)                   \
    X(acc_y, Double, 2)                   \
    X(acc_z, Double, 2)                   \
    X(mag_x, Double, 1024)                \
    X(mag_y, Double, 1024)                \
    X(mag_z, Double, 1024)                \
    X(reserved_10, Reserved, 0)           \
    X(comp_still_count, Int8, 0)          \
    X(comp_rest_count, Int8, 0)

namespace orvo_testkit {

// AxisBlocks: the six GyroAxisBlock sub-records (gyro_axis).
enum class FieldKind { Double, Int32, UInt32, Int8, UInt8, Reserved, AxisBlocks };

struct FieldInfo {
    const char* name;
    size_t offset;  // bytes from the start of the enclosing record
    size_t size;    // bytes
    FieldKind kind;
    double magnitude;
};

#define ORVO_TESTKIT_FIELD_INFO(record, name, kind, magnitude) \
    FieldInfo{#name, offsetof(record, name), sizeof(record::name), FieldKind::kind, magnitude},
#define ORVO_TESTKIT_TRACKER_INFO(name, kind, magnitude) ORVO_TESTKIT_FIELD_INFO(TrackerState, name, kind, magnitude)
#define ORVO_TESTKIT_BLOCK_INFO(name, kind, magnitude) ORVO_TESTKIT_FIELD_INFO(GyroAxisBlock, name, kind, magnitude)

constexpr FieldInfo kTrackerFields[] = {ORVO_TRACKER_FIELDS(ORVO_TESTKIT_TRACKER_INFO)};
constexpr FieldInfo kAxisBlockFields[] = {ORVO_AXIS_BLOCK_FIELDS(ORVO_TESTKIT_BLOCK_INFO)};

#undef ORVO_TESTKIT_TRACKER_INFO
#undef ORVO_TESTKIT_BLOCK_INFO
#undef ORVO_TESTKIT_FIELD_INFO

constexpr size_t kAxisBlockCount = sizeof(TrackerState::gyro_axis) / sizeof(GyroAxisBlock);

// The bytes after comp_rest_count up to sizeof(TrackerState): no field,
// the natural alignment's padding.
constexpr size_t kRecordEnd = offsetof(TrackerState, comp_rest_count) + sizeof(TrackerState::comp_rest_count);
constexpr size_t kTailPadding = sizeof(TrackerState) - kRecordEnd;

// The list names every byte exactly once, in order.
constexpr bool tiles(const FieldInfo* f, size_t n, size_t end) {
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        if (f[i].offset != at) return false;
        at += f[i].size;
    }
    return at == end;
}
static_assert(tiles(kTrackerFields, sizeof kTrackerFields / sizeof kTrackerFields[0], kRecordEnd),
              "ORVO_TRACKER_FIELDS lists every field of TrackerState once, in order");
static_assert(tiles(kAxisBlockFields, sizeof kAxisBlockFields / sizeof kAxisBlockFields[0], sizeof(GyroAxisBlock)),
              "ORVO_AXIS_BLOCK_FIELDS lists every field of GyroAxisBlock once, in order");

// Bytes of one element of a field of this kind.
constexpr size_t element_size(FieldKind k) {
    return k == FieldKind::Double                            ? 8
           : k == FieldKind::Int32 || k == FieldKind::UInt32 ? 4
           : k == FieldKind::AxisBlocks                      ? sizeof(GyroAxisBlock)
                                                             : 1;
}

// Calls f(name, block, offset, size, kind, magnitude) for every field in
// record order, the axis blocks expanded (block is the axis block's index,
// -1 outside them; name is the field's own name within its block).
template <typename F>
void for_each_field(F f) {
    for (const FieldInfo& t : kTrackerFields) {
        if (t.kind != FieldKind::AxisBlocks) {
            f(t.name, -1, t.offset, t.size, t.kind, t.magnitude);
            continue;
        }
        for (size_t k = 0; k < kAxisBlockCount; ++k) {
            for (const FieldInfo& b : kAxisBlockFields)
                f(b.name, static_cast<int>(k), t.offset + k * sizeof(GyroAxisBlock) + b.offset, b.size, b.kind,
                  b.magnitude);
        }
    }
}

// Calls f(offset, size) for every reserved area of the record, in record
// order, those of the six axis blocks included (not the tail padding).
template <typename F>
void for_each_reserved_area(F f) {
    for_each_field([&](const char*, int, size_t offset, size_t size, FieldKind kind, double) {
        if (kind == FieldKind::Reserved) f(offset, size);
    });
}

// Fills every reserved area with pattern, pattern + 1, ... from its first byte.
inline void fill_reserved(TrackerState& s, uint8_t pattern) {
    uint8_t* rec = reinterpret_cast<uint8_t*>(&s);
    for_each_reserved_area([&](size_t offset, size_t size) {
        for (size_t i = 0; i < size; ++i) rec[offset + i] = static_cast<uint8_t>(pattern + i);
    });
}

// Whether every reserved area still holds what fill_reserved wrote.
inline bool reserved_intact(const TrackerState& s, uint8_t pattern) {
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(&s);
    bool ok = true;
    for_each_reserved_area([&](size_t offset, size_t size) {
        for (size_t i = 0; i < size; ++i) ok = ok && rec[offset + i] == static_cast<uint8_t>(pattern + i);
    });
    return ok;
}

}  // namespace orvo_testkit

#endif
