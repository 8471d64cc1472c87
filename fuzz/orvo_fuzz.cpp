// libFuzzer target for the nine exports.
//
// Input: the first sizeof(TrackerState) bytes are the record, as is (any
// mode, options, counters, NaN and infinities; a short input is padded with
// zeros). Every further byte is one step:
//   low nibble 0..8   call All_Calc_Orvo, Gyro_Calc, Acc_Calc, Mag_Calc,
//                     Mz_Calc, Comp_Calc, Handle_Calc, Euler_Conv, Locate_Calc
//   low nibble 9..15  the caller writes an input field (high nibble picks it)
//                     from the next 8 bytes
// An input without steps runs All_Calc_Orvo once.
//
// Checks beside ASan/UBSan: the record lives in an exactly-sized heap block;
// the bytes past the record proper (5074..5079) and every reserved area that
// ASan can express are poisoned, so reading them is reported too; after the
// calls no reserved or tail byte has changed; All_Calc_Orvo and Locate_Calc
// return their argument; a second run of the same steps gives the same
// record bit for bit (the library keeps no hidden state beyond the two
// window counters, which both runs start at their load value); a third run
// with the scalar kernels forced gives the same record as the 4-wide ones
// (NaN payloads aside).
#include <sanitizer/asan_interface.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvomath.h"
#include "record_fields.h"
#include "lanes.h"
#include "memo.h"
#include "window_counter.h"

namespace {

constexpr size_t kRecordBytes = sizeof(TrackerState);
constexpr size_t kRecordEnd = orvo_testkit::kRecordEnd;
static_assert(kRecordBytes == 5080 && kRecordEnd == 5074, "record size");

struct Area {
    size_t offset, length;
    std::string name;
};

// Every reserved area (the test kit's field table) and the tail padding.
const std::vector<Area>& untouchable() {
    static const std::vector<Area> areas = [] {
        std::vector<Area> a;
        orvo_testkit::for_each_field(
            [&](const char* name, int block, size_t offset, size_t size, orvo_testkit::FieldKind kind, double) {
                if (kind != orvo_testkit::FieldKind::Reserved) return;
                a.push_back({offset, size, block < 0 ? name : "gyro_axis[" + std::to_string(block) + "]." + name});
            });
        a.push_back({kRecordEnd, orvo_testkit::kTailPadding, "bytes past comp_rest_count"});
        return a;
    }();
    return areas;
}

// Input fields a caller writes between calls (offset, width).
struct Field {
    size_t offset, width;
};
#define ORVO_FIELD(f) \
    { offsetof(TrackerState, f), sizeof(TrackerState::f) }
#define ORVO_BLOCK_FIELD(k, f) \
    { offsetof(TrackerState, gyro_axis) + (k) * sizeof(GyroAxisBlock) + offsetof(GyroAxisBlock, f), 8 }
constexpr Field kInputs[16] = {
    ORVO_BLOCK_FIELD(0, gyro_incr),
    ORVO_BLOCK_FIELD(1, gyro_incr),
    ORVO_BLOCK_FIELD(2, gyro_incr),
    ORVO_BLOCK_FIELD(0, gyro_sign_ref),
    ORVO_BLOCK_FIELD(1, gyro_sign_ref),
    ORVO_BLOCK_FIELD(2, gyro_sign_ref),
    ORVO_FIELD(acc_x),
    ORVO_FIELD(acc_y),
    ORVO_FIELD(acc_z),
    ORVO_FIELD(mag_x),
    ORVO_FIELD(mag_y),
    ORVO_FIELD(mag_z),
    ORVO_FIELD(acc_raw_z),
    ORVO_FIELD(comp_calib_request),
    ORVO_FIELD(calc_options),
    ORVO_FIELD(gyro_still_count),
};
#undef ORVO_FIELD
#undef ORVO_BLOCK_FIELD

[[noreturn]] void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "orvo_fuzz: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    std::abort();
}

void poison(uint8_t* rec) {
    for (const Area& a : untouchable()) ASAN_POISON_MEMORY_REGION(rec + a.offset, a.length);
}

void unpoison(uint8_t* rec) { ASAN_UNPOISON_MEMORY_REGION(rec, kRecordBytes); }

// Runs the steps on a fresh exactly-sized copy of the record; returns it.
uint8_t* run(const uint8_t* data, size_t size) {
    uint8_t* rec = static_cast<uint8_t*>(std::malloc(kRecordBytes));
    if (!rec) fail("out of memory", nullptr);
    std::memset(rec, 0, kRecordBytes);
    std::memcpy(rec, data, size < kRecordBytes ? size : kRecordBytes);
    TrackerState* s = reinterpret_cast<TrackerState*>(rec);
    orvo::acc_window = 28;
    orvo::mag_window = 28;
    poison(rec);

    const uint8_t* step = data + (size > kRecordBytes ? kRecordBytes : size);
    const uint8_t* end = data + size;
    if (step == end) {
        if (All_Calc_Orvo(s) != s) fail("All_Calc_Orvo did not return its argument", nullptr);
    }
    while (step < end) {
        const uint8_t op = *step++;
        switch (op & 15) {
        case 0:
            if (All_Calc_Orvo(s) != s) fail("All_Calc_Orvo did not return its argument", nullptr);
            break;
        case 1:
            Gyro_Calc(s);
            break;
        case 2:
            Acc_Calc(s);
            break;
        case 3:
            Mag_Calc(s);
            break;
        case 4:
            Mz_Calc(s);
            break;
        case 5:
            Comp_Calc(s);
            break;
        case 6:
            Handle_Calc(s);
            break;
        case 7:
            Euler_Conv(s);
            break;
        case 8:
            if (Locate_Calc(s) != s) fail("Locate_Calc did not return its argument", nullptr);
            break;
        default: {
            const Field& f = kInputs[op >> 4];
            const size_t n = static_cast<size_t>(end - step) < f.width ? static_cast<size_t>(end - step) : f.width;
            std::memcpy(rec + f.offset, step, n);
            step += n;
            break;
        }
        }
    }
    unpoison(rec);
    return rec;
}

// Byte for byte, except that two NaN in a double field count as equal:
// which of two NaN operands an operation passes on is the compiler's
// choice, and the two kinds of kernels are compiled apart.
bool same_but_nan_payloads(const uint8_t* a, const uint8_t* b) {
    static const std::vector<bool> is_double = [] {
        std::vector<bool> words(kRecordBytes / 8, false);
        orvo_testkit::for_each_field(
            [&](const char*, int, size_t at, size_t size, orvo_testkit::FieldKind kind, double) {
                if (kind != orvo_testkit::FieldKind::Double) return;
                for (size_t o = at; o < at + size; o += 8) words[o / 8] = true;
            });
        return words;
    }();
    for (size_t o = 0; o < kRecordBytes; o += 8) {
        if (std::memcmp(a + o, b + o, 8) == 0) continue;
        double x, y;
        std::memcpy(&x, a + o, 8);
        std::memcpy(&y, b + o, 8);
        if (!(is_double[o / 8] && std::isnan(x) && std::isnan(y))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t before[kRecordBytes] = {};
    std::memcpy(before, data, size < kRecordBytes ? size : kRecordBytes);

    uint8_t* first = run(data, size);
    const int32_t acc_w = orvo::acc_window, mag_w = orvo::mag_window;
    for (const Area& a : untouchable()) {
        if (std::memcmp(first + a.offset, before + a.offset, a.length) != 0) fail("library wrote into", a.name.c_str());
    }
    if (acc_w < 1 || acc_w > 28 || mag_w < 1 || mag_w > 28) fail("window counter outside 1..28", nullptr);

    uint8_t* second = run(data, size);
    if (std::memcmp(first, second, kRecordBytes) != 0 || acc_w != orvo::acc_window || mag_w != orvo::mag_window) {
        fail("the same steps on the same record gave a different result", nullptr);
    }
    // The scalar kernels forced (the runs above take the 4-wide ones where
    // the processor has them): the same record, NaN payloads aside.
    orvo::force_scalar_lanes(true);
    uint8_t* scalar = run(data, size);
    orvo::force_scalar_lanes(false);
    if (!same_but_nan_payloads(first, scalar) || acc_w != orvo::acc_window || mag_w != orvo::mag_window) {
        fail("the scalar and the 4-wide kernels gave different records", nullptr);
    }
    // The result caches off: every math-library call made, the same bytes.
    orvo::turn_memos_off(true);
    uint8_t* uncached = run(data, size);
    orvo::turn_memos_off(false);
    if (std::memcmp(first, uncached, kRecordBytes) != 0 || acc_w != orvo::acc_window || mag_w != orvo::mag_window) {
        fail("the result caches on and off gave different records", nullptr);
    }
    std::free(first);
    std::free(second);
    std::free(scalar);
    std::free(uncached);
    return 0;
}
