/*
 * Checks the record comparison from the bottom up: the field table must tile TrackerState, the ulp
 * metric must count representable steps, and compare_records must then give the right verdict for
 * each kind of field. The comparison tests share one pattern: zero a record, copy it, disturb one
 * or two fields, pass the raw bytes in, then inspect the mismatch list and the statistics. The
 * expected limits follow from the default Tolerance of 64 ulps and from the field scales, so
 * changing either moves the pass and fail boundaries used here.
 */
#include "record_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "orvomath.h"

namespace {

using namespace orvo_cross;

// Linear search by exact table name. Axis blocks carry their block index in the name, but array
// elements do not: "gyro_axis[0].gyro_rate_hist" is found, while "gyro_axis[0].gyro_rate_hist[7]"
// gives null because element indices appear only in mismatch reports.
const Field* find_field(const std::string& name) {
    for (const Field& f : record_fields())
        if (f.name == name) return &f;
    return nullptr;
}

TEST(RecordFields, TileTheWholeRecord) {
    EXPECT_EQ(coverage_problem(record_fields(), sizeof(TrackerState)), "");

    struct Known {
        const char* name;
        size_t offset;
        FieldType type;
    };
    // Tiling alone would not notice two neighbouring fields of equal size being swapped, so a few
    // offsets are pinned as plain numbers. The axis blocks start at 416 and are 304 bytes each;
    // gyro_incr_prev2 at 296 is the last double of its block, which puts the one of block 5 at 416
    // + 1520 + 296 = 2232.
    const Known known[] = {
        {"gyro_offset", 0, FieldType::Double},
        {"calc_options", 196, FieldType::UInt32},
        {"comp_calib_request", 204, FieldType::Int8},
        {"gyro_axis[0].gyro_rate_hist", 416, FieldType::Double},
        {"gyro_axis[5].gyro_incr_prev2", 416 + 5 * 304 + 296, FieldType::Double},
        {"gyro_axis[2].reserved_1", 416 + 2 * 304 + 280, FieldType::Reserved},
        {"status_bits", 4843, FieldType::UInt8},
        {"comp_rest_count", 5073, FieldType::Int8},
        {"(tail padding)", 5074, FieldType::Reserved},
    };
    for (const Known& k : known) {
        const Field* f = find_field(k.name);
        // Has to be an ASSERT: the checks below dereference f.
        ASSERT_NE(f, nullptr) << k.name;
        EXPECT_EQ(f->offset, k.offset) << k.name;
        EXPECT_EQ(f->type, k.type) << k.name;
    }
}

TEST(RecordFields, CoverageFindsGapsAndOverlaps) {
    std::vector<Field> fields = record_fields();
    // Dropping a field from the middle leaves a hole between its neighbours.
    fields.erase(fields.begin() + 3);
    EXPECT_NE(coverage_problem(fields, sizeof(TrackerState)), "");
    fields = record_fields();
    // One element more makes the last field end beyond the record size, the opposite error to a
    // gap.
    fields.back().count += 1;
    EXPECT_NE(coverage_problem(fields, sizeof(TrackerState)), "");
}

TEST(UlpDistance, CountsRepresentableSteps) {
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(ulp_distance(1.0, std::nextafter(1.0, inf)), 1u);
    EXPECT_EQ(ulp_distance(-1.0, std::nextafter(-1.0, -inf)), 1u);
    // From one power of two to the next there are 2^52 steps, one for each value of the 52-bit
    // fraction.
    EXPECT_EQ(ulp_distance(1.0, 2.0), uint64_t{1} << 52);
    EXPECT_EQ(ulp_distance(0.0, -0.0), 0u);
    // The smallest denormals on either side of zero are two steps apart, since +0 and -0 count as
    // a single point between them.
    EXPECT_EQ(ulp_distance(tiny, -tiny), 2u);
}

// Moves x upward by n representable values, so for finite results ulp_distance(x, ulps_away(x, n))
// is n. The size of a step depends on x: 2^-52 at 1.0, but 2^-48 at 16.0.
double ulps_away(double x, int n) {
    for (int i = 0; i < n; ++i) x = std::nextafter(x, std::numeric_limits<double>::infinity());
    return x;
}

// Writes through the byte view because padding has no member name to assign to.
void set_byte(TrackerState& s, size_t offset, uint8_t v) { reinterpret_cast<uint8_t*>(&s)[offset] = v; }

// One row of the verdict table. set receives two identical zeroed records and makes them differ;
// field is looked at only when passes is false.
struct Case {
    const char* what;
    std::function<void(TrackerState& a, TrackerState& b)> set;
    bool passes;
    const char* field;  // of the first mismatch
};

TEST(CompareRecords, VerdictPerFieldKind) {
    const double nan_a = std::numeric_limits<double>::quiet_NaN();
    double nan_b;
    const uint64_t other_payload = 0x7ff8000000000123ull;
    // Copies the bits to get a NaN whose payload differs from nan_a, so the "both NaN" row cannot
    // pass through bitwise equality.
    std::memcpy(&nan_b, &other_payload, sizeof nan_b);

    // The floor rows bracket 64 ulps of the field's scale. For angles that is 64 * 2^-49, about
    // 1.14e-13, so 2e-13 fails; for the magnetometer it is 64 * 2^-42, about 1.46e-11, so 1e-11
    // passes and 2e-11 fails. At 16.0, 65 ulps are about 2.3e-13, beyond the angle floor as well,
    // which leaves the ulp bound to reject them.
    const Case cases[] = {
        {"identical", [](TrackerState&, TrackerState&) {}, true, ""},
        {"status bit", [](TrackerState&, TrackerState& b) { b.status_bits ^= 2; }, false, "status_bits"},
        {"still counter", [](TrackerState&, TrackerState& b) { b.gyro_still_count[4] = 3; }, false,
         "gyro_still_count[4]"},
        {"mode code", [](TrackerState&, TrackerState& b) { b.mode_code = ORVO_MODE_223; }, false, "mode_code"},
        {"signed rest counter",
         [](TrackerState& a, TrackerState& b) {
             a.comp_rest_count = -5;
             b.comp_rest_count = -6;
         },
         false, "comp_rest_count"},
        {"reserved area", [](TrackerState&, TrackerState& b) { b.reserved_5[100] = 7; }, false, "reserved_5"},
        {"axis block reserved", [](TrackerState&, TrackerState& b) { b.gyro_axis[2].reserved_1[3] = 7; }, false,
         "gyro_axis[2].reserved_1"},
        {"tail padding", [](TrackerState&, TrackerState& b) { set_byte(b, 5079, 1); }, false, "(tail padding)"},
        {"1 ulp",
         [](TrackerState& a, TrackerState& b) {
             a.orient_yaw = 1.0;
             b.orient_yaw = ulps_away(1.0, 1);
         },
         true, ""},
        // Above the floor (64 ulps of 8), so the ulp bound decides.
        {"64 ulps",
         [](TrackerState& a, TrackerState& b) {
             a.orient_yaw = 16.0;
             b.orient_yaw = ulps_away(16.0, 64);
         },
         true, ""},
        {"65 ulps",
         [](TrackerState& a, TrackerState& b) {
             a.orient_yaw = 16.0;
             b.orient_yaw = ulps_away(16.0, 65);
         },
         false, "orient_yaw"},
        {"history element",
         [](TrackerState& a, TrackerState& b) {
             a.gyro_axis[4].gyro_rate_hist[7] = 0.5;
             b.gyro_axis[4].gyro_rate_hist[7] = 0.25;
         },
         false, "gyro_axis[4].gyro_rate_hist[7]"},
        {"opposite signs near zero",
         [](TrackerState& a, TrackerState& b) {
             a.acc_roll_rate = 1e-20;
             b.acc_roll_rate = -1e-20;
         },
         true, ""},
        {"angle beyond the floor", [](TrackerState&, TrackerState& b) { b.acc_roll_rate = 2e-13; }, false,
         "acc_roll_rate"},
        {"magnetometer floor", [](TrackerState&, TrackerState& b) { b.mag_z = 1e-11; }, true, ""},
        {"magnetometer beyond its floor", [](TrackerState&, TrackerState& b) { b.mag_z = 2e-11; }, false, "mag_z"},
        {"both NaN",
         [&](TrackerState& a, TrackerState& b) {
             a.loc_acc_x = nan_a;
             b.loc_acc_x = nan_b;
         },
         true, ""},
        {"one NaN", [&](TrackerState&, TrackerState& b) { b.loc_acc_x = nan_a; }, false, "loc_acc_x"},
        {"signed zero",
         [](TrackerState& a, TrackerState& b) {
             a.orient_pitch = 0.0;
             b.orient_pitch = -0.0;
         },
         true, ""},
    };
    for (const Case& c : cases) {
        TrackerState start;
        // Zeroes the padding too, which initialising the members would not guarantee; the tail
        // padding is compared like any other reserved area.
        std::memset(&start, 0, sizeof start);
        TrackerState a = start, b = start;
        c.set(a, b);
        Stats stats;
        std::vector<Mismatch> mismatches;
        // Each record is also passed as its own starting record, so a reserved-area mismatch here
        // can come only from comparing a with b.
        compare_records(reinterpret_cast<const uint8_t*>(&a), reinterpret_cast<const uint8_t*>(&b),
                        reinterpret_cast<const uint8_t*>(&a), reinterpret_cast<const uint8_t*>(&b), nullptr, 3, 9,
                        Tolerance{}, stats, mismatches);
        EXPECT_EQ(mismatches.empty(), c.passes) << c.what;
        // EXPECT lets the loop go on after a failure, so an unexpectedly empty list must be kept
        // away from mismatches[0].
        if (!c.passes && !mismatches.empty()) {
            EXPECT_EQ(mismatches[0].field, c.field) << c.what;
            EXPECT_EQ(mismatches[0].stream, 3u) << c.what;
            EXPECT_EQ(mismatches[0].record, 9u) << c.what;
        }
    }
}

TEST(CompareRecords, ReservedAreaChangedOnBothSides) {
    TrackerState start;
    std::memset(&start, 0, sizeof start);
    TrackerState later = start;
    later.reserved_7[47] = 0x5a;
    const uint8_t* p0 = reinterpret_cast<const uint8_t*>(&start);
    const uint8_t* p1 = reinterpret_cast<const uint8_t*>(&later);
    Stats stats;
    std::vector<Mismatch> mismatches;
    // The same record is passed for a and b, so they cannot differ from each other; only the
    // comparison with the starting record can find the changed byte. Both sides deviate from it,
    // yet a single mismatch is expected for the field.
    compare_records(p1, p1, p0, p0, p0, 0, 1, Tolerance{}, stats, mismatches);
    ASSERT_EQ(mismatches.size(), 1u);
    EXPECT_EQ(mismatches[0].field, "reserved_7");
}

TEST(CompareRecords, StatisticsNameTheLargestDifference) {
    TrackerState a;
    std::memset(&a, 0, sizeof a);
    TrackerState b = a;
    a.orient_yaw = b.orient_yaw = 2.0;
    b.orient_yaw = ulps_away(2.0, 3);
    // A smaller difference in gyro_offset, which lies at the start of the record, so the maximum
    // must end up at the later orient_yaw and not at the first difference in record order.
    a.gyro_offset[1] = 1.5;
    b.gyro_offset[1] = ulps_away(1.5, 1);
    const uint8_t* pa = reinterpret_cast<const uint8_t*>(&a);
    const uint8_t* pb = reinterpret_cast<const uint8_t*>(&b);
    Stats stats;
    std::vector<Mismatch> mismatches;
    compare_records(pa, pb, pa, pb, nullptr, 2, 5, Tolerance{}, stats, mismatches);
    EXPECT_TRUE(mismatches.empty());
    // Exactly two pairs were disturbed; both stay within tolerance but are not bitwise identical.
    EXPECT_EQ(stats.identical, stats.doubles - 2);
    ASSERT_TRUE(stats.max_ulps.seen);
    EXPECT_EQ(stats.max_ulps.field, "orient_yaw");
    EXPECT_EQ(stats.max_ulps.ulps, 3u);
    EXPECT_EQ(stats.max_ulps.stream, 2u);
    EXPECT_EQ(stats.max_ulps.record, 5u);
    // One ulp at 2.0 is 2^-51, so three of them are about 1.3e-15, more than the single 2^-52 step
    // at 1.5.
    EXPECT_DOUBLE_EQ(stats.max_abs.abs, 3 * std::ldexp(1.0, -51));
}

TEST(CompareRecords, BitwiseModeRejectsAnyDifference) {
    TrackerState a;
    std::memset(&a, 0, sizeof a);
    TrackerState b = a;
    // The two zeros are 0 ulps apart and pass under the default tolerance, but their sign bits
    // differ, which makes this the smallest difference only bitwise mode rejects.
    b.orient_pitch = -0.0;
    const uint8_t* pa = reinterpret_cast<const uint8_t*>(&a);
    const uint8_t* pb = reinterpret_cast<const uint8_t*>(&b);
    Tolerance exact;
    exact.bitwise = true;
    Stats stats;
    std::vector<Mismatch> mismatches;
    compare_records(pa, pb, pa, pb, nullptr, 0, 0, exact, stats, mismatches);
    ASSERT_EQ(mismatches.size(), 1u);
    EXPECT_EQ(mismatches[0].field, "orient_pitch");
}

// The roll Euler_Conv derives through acos(sqrt(q)) near q = 1.
TEST(CompareRecords, DerivedRollNearZeroOrPi) {
    const double pi = 3.14159265358979;
    struct RollCase {
        const char* what;
        int32_t mode;
        uint8_t alt_led;  // euler_alt_frame before the call
        bool primary_roll;
        double x, y;
        bool passes;
    };
    // Near 1, acos(1 - d) is about sqrt(2d): for d = 2^-52 that is 2.1e-8, far above the angle
    // floor, so these rows can pass only by the roll rule. The limit of 2^-23 is about 1.19e-7,
    // which is why 2e-7 fails. Each value is measured from 0 or from one of +-pi, so opposite
    // signs pass around 0 but not around pi.
    const RollCase cases[] = {
        {"alternate roll derived, 0 vs 2.1e-8", ORVO_MODE_511, 0, false, 0.0, 2.1073424255447017e-08, true},
        {"mode 1023, opposite signs", ORVO_MODE_1023, 0, false, -1.49e-08, 2.1e-08, true},
        {"up to 2^-23", ORVO_MODE_511, 0, false, 0.0, std::ldexp(1.0, -23), true},
        {"beyond 2^-23", ORVO_MODE_511, 0, false, 0.0, 2e-7, false},
        {"near pi, same sign", ORVO_MODE_511, 0, false, pi - 1e-8, pi, true},
        {"near pi, other sign", ORVO_MODE_511, 0, false, pi - 1e-8, -(pi - 1e-8), false},
        {"alternate roll while the alternate leads", ORVO_MODE_511, 1, false, 0.0, 2.1e-08, false},
        {"primary roll derived", ORVO_MODE_1023, 1, true, 0.0, 2.1e-08, true},
        {"primary roll while the primary leads", ORVO_MODE_511, 0, true, 0.0, 2.1e-08, false},
        {"no Euler_Conv in mode 223", ORVO_MODE_223, 0, false, 0.0, 2.1e-08, false},
    };
    for (const RollCase& c : cases) {
        TrackerState before;
        std::memset(&before, 0, sizeof before);
        // Mode and leading frame are set in the record before the call, because that state decides
        // which of the two rolls was derived.
        before.mode_code = c.mode;
        before.euler_alt_frame = c.alt_led;
        TrackerState a = before, b = before;
        // Binds to the roll under test in each copy, leaving every other field equal to the record
        // before the call.
        double& ra = c.primary_roll ? a.orient_roll : a.orient_roll_alt;
        double& rb = c.primary_roll ? b.orient_roll : b.orient_roll_alt;
        ra = c.x;
        rb = c.y;
        const uint8_t* pa = reinterpret_cast<const uint8_t*>(&a);
        const uint8_t* pb = reinterpret_cast<const uint8_t*>(&b);
        Stats stats;
        std::vector<Mismatch> mismatches;
        compare_records(pa, pb, pa, pb, reinterpret_cast<const uint8_t*>(&before), 0, 1, Tolerance{}, stats,
                        mismatches);
        EXPECT_EQ(mismatches.empty(), c.passes) << c.what;
        // Shows which rule let the pair through: a pass by the ulp bound or the floor would leave
        // this counter at 0.
        EXPECT_EQ(stats.roll_passes, c.passes ? 1u : 0u) << c.what;
    }
}

}  // namespace
