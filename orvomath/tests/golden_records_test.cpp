// Golden records: fixed sample streams through the library, every whole
// record hashed after every call and compared with the hashes recorded in
// golden_records.inc. A change of any bit anywhere in the record (the
// payload of a NaN aside, see RecordHash) shows up here, so speed work on
// the stages can be checked against the recorded behaviour.
//
// The streams cover every mode code (222, 223, 511, 1023 and 0) with every
// calc_options value 0..15: turns across +-180 degrees of heading, pitch and
// roll past 60 degrees (frame hand-overs), still periods long enough for the
// dead band and rest learning, fast shaking and calibration requests. A few
// hand-made records add NaN and infinite inputs, out-of-contract counters and
// odd call sequences of the single exports; the out-of-range ones a pitch
// held at 90 degrees in the arcsine modes and huge finite carried values.
//
// The inputs come from the stream generator of the test kit (head_stream.h),
// which uses + - * / and sqrt only, so they do not depend on the math
// library; the recorded hashes do, through the library's own sin, cos, tan, atan and
// atan2. To record them afresh (only from code known to be right, e.g. the
// committed state before a change, or on a new platform's math library):
//
//   ORVO_GOLDEN_RECORD=$PWD/orvomath/tests/golden_records.inc
//       build/linux/orvomath/tests/orvomath_tests --gtest_filter='GoldenRecords.*'
//
// (one command line, run from the source root).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "constants.h"
#include "lanes.h"
#include "memo.h"
#include "orvomath.h"
#include "head_stream.h"
#include "record_fields.h"
#include "test_support.h"

namespace {

struct Golden {
    const char* name;
    uint64_t hash;
};

constexpr Golden kGolden[] = {
#include "golden_records.inc"
};

// Whether the 8 bytes at offset lie in a double field (a word of a reserved
// area or of the integer and byte fields does not).
bool in_double_field(size_t offset) {
    static const std::vector<bool> is_double = [] {
        std::vector<bool> words(sizeof(TrackerState) / 8, false);
        orvo_testkit::for_each_field(
            [&](const char*, int, size_t at, size_t size, orvo_testkit::FieldKind kind, double) {
                if (kind != orvo_testkit::FieldKind::Double) return;
                for (size_t o = at; o < at + size; o += 8) words[o / 8] = true;
            });
        return words;
    }();
    return is_double[offset / 8];
}

// FNV-1a, 64 bits, continued over every record of one stream. Every bit
// counts except the payload and sign of a NaN: which of two NaN operands
// an operation passes on is the compiler's choice (it may swap the operands
// of + and *), and differs between optimisation levels of the same code.
class RecordHash {
public:
    void add(const TrackerState& s) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&s);
        for (size_t offset = 0; offset < sizeof s; offset += 8) {
            unsigned char word[8];
            std::memcpy(word, p + offset, 8);
            double d;
            std::memcpy(&d, word, 8);
            if (in_double_field(offset) && std::isnan(d)) std::memcpy(word, &kCanonicalNaN, 8);
            for (unsigned char b : word) {
                h_ ^= b;
                h_ *= 0x100000001b3ull;
            }
        }
    }
    uint64_t value() const { return h_; }

private:
    static constexpr uint64_t kCanonicalNaN = 0x7ff8000000000000ull;
    uint64_t h_ = 0xcbf29ce484222325ull;
};

using orvo_testkit::Key;
using orvo_testkit::Lcg;
using orvo_testkit::Quat;

using orvo::kPi;
constexpr uint8_t kReservedPattern = 0x5A;
constexpr double kGyroBias[3] = {2.012, 1.991, 2.015};  // offset units

// The key frames: body rates in degrees per sample, linear between keys.
constexpr int kSamples = 320;
constexpr Key kMotion[] = {
    {0, 0, 0, 0},          {24, 0, 0, 0},                                  // still, level
    {28, 0, 0, 2.0},       {48, 0, 0, 2.0},        {52, 0, 0, 0},          // heading across +-180 deg
    {56, 0, 2.2, 0},       {80, 0, 2.2, 0},        {84, 0, 0, 0},          // pitch up past 60 deg
    {90, 0.8, 0, 0.6},     {104, -0.8, 0, -0.6},   {110, 0, 0, 0},         // wiggle at high pitch
    {140, 0, 0, 0},                                                        // still at high pitch
    {146, 2.8, -2.4, 0},   {168, 2.8, -2.4, 0},    {174, 0, 0, 0},         // pitch down, roll past 60 deg
    {194, 0, 0, 0},                                                        // still, rolled
    {198, -3.0, 0, 0},     {222, -3.0, 0, 0},      {226, 0, 0, 0},         // roll back
    {230, 1.2, -1.0, 1.8}, {236, -1.2, 1.0, -1.8}, {242, 1.2, -1.0, 1.8},  // fast shaking
    {248, 0, 0, 0},        {kSamples, 0, 0, 0},                            // still; calibration
};

TrackerState stream_start(int32_t mode, uint32_t options) {
    return orvo_testkit::stream_start(mode, options, kReservedPattern);
}

struct NoProbe {
    void operator()(const TrackerState&, bool) const {}
};

// One stream: the caller's side of a device moving by the key frames, with
// the increments formed from the library's current gyro_offset. probe sees
// the record after each call, and whether a request was pending before it.
template <typename Probe = NoProbe>
uint64_t run_stream(int32_t mode, uint32_t options, uint32_t seed, Probe probe = Probe()) {
    orvo_test::reset_windows();
    Lcg rng{seed};
    const double scale = 0.9 + 0.3 * rng.uniform();
    const Quat q = Quat{0.2, 0.03 * rng.uniform(), 0, 0.97 + 0.02 * rng.uniform()}.normalized();
    const int request_at = 100 + static_cast<int>(rng.uniform() * 60);
    orvo_testkit::HeadStream head(kMotion, scale, q, kGyroBias, false);

    TrackerState s = stream_start(mode, options);
    RecordHash hash;
    hash.add(s);
    for (int t = 0; t < kSamples; ++t) {
        head.write_inputs(t, s, rng);
        if (t == request_at || t == 262) s.comp_calib_request = 1;
        const bool pending = s.comp_calib_request >= 1;
        All_Calc_Orvo(&s);
        hash.add(s);
        probe(s, pending);
    }
    return hash.value();
}

// Hand-made records: a start, then `calls` calls of `step`, hashed after each.
struct HandCase {
    const char* name;
    int32_t mode;
    uint32_t options;
    void (*setup)(TrackerState&);
    void (*step)(TrackerState&, int call);
    int calls;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Level, slowly turning inputs that the hand-made cases then spoil.
void level_inputs(TrackerState& s, int call) {
    for (int i = 0; i < 3; ++i) {
        s.gyro_axis[i].gyro_incr = 0.002 * (i + 1) * ((call % 7) - 3);
        s.gyro_axis[i].gyro_sign_ref = s.gyro_axis[i].gyro_incr;
    }
    s.acc_x = 0.01 * (call % 5);
    s.acc_y = -0.02 * (call % 3);
    s.acc_z = -1.0;
    s.acc_raw_z = 412;
    s.mag_x = 225 + call;
    s.mag_y = 10 - call;
    s.mag_z = 390;
}

TrackerState hand_start(int32_t mode, uint32_t options) {
    TrackerState s = orvo_test::make_state(mode, options);
    orvo_test::fill_reserved(s, kReservedPattern);
    s.mag_field_strength = 450;
    return s;
}

const HandCase kHandCases[] = {
    {"nan gyro increments", ORVO_MODE_1023, 15, [](TrackerState&) {},
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 3) s.gyro_axis[call % 3].gyro_incr = kNaN;
         if (call == 5) s.gyro_axis[0].gyro_sign_ref = kNaN;
         All_Calc_Orvo(&s);
     },
     40},
    {"infinite accelerometer", ORVO_MODE_222, 7, [](TrackerState&) {},
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 2) s.acc_x = kInf;
         if (call == 4) s.acc_y = -kInf;
         All_Calc_Orvo(&s);
     },
     12},
    {"nan and infinite magnetometer", ORVO_MODE_511, 15, [](TrackerState&) {},
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 1) s.mag_x = kNaN;
         if (call == 3) s.mag_z = kInf;
         if (call == 6) s.acc_z = kNaN;
         All_Calc_Orvo(&s);
     },
     10},
    {"infinite and huge orientation", ORVO_MODE_223, 15,
     [](TrackerState& s) {
         s.orient_pitch = kInf;
         s.orient_roll_alt = 1e300;
     },
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 4) s.orient_yaw = -kInf;
         if (call == 6) s.orient_roll = kNaN;
         All_Calc_Orvo(&s);
     },
     8},
    {"pitch at the hand-over limits", ORVO_MODE_1023, 7, [](TrackerState& s) { s.orient_pitch = 1.0471975511965967; },
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 2) s.orient_pitch_alt = -1.05;
         if (call == 4) s.orient_pitch = kPi / 2;
         All_Calc_Orvo(&s);
     },
     8},
    {"stillness counts above 38", ORVO_MODE_1023, 15,
     [](TrackerState& s) {
         const uint8_t c[6] = {200, 200, 255, 250, 39, 255};
         std::memcpy(s.gyro_still_count, c, sizeof c);
     },
     [](TrackerState& s, int call) {
         for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = 0;
         s.acc_z = -1.0;
         s.mag_x = 225;
         s.mag_z = 390;
         if (call == 3) s.euler_alt_frame = 9;
         All_Calc_Orvo(&s);
     },
     8},
    {"rest counters out of range", ORVO_MODE_511, 7,
     [](TrackerState& s) {
         s.comp_still_count = 120;
         s.comp_rest_count = 100;
         s.comp_calib_request = 127;
     },
     [](TrackerState& s, int call) {
         for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = 1e-5;
         s.acc_x = 0.9;
         s.acc_y = 0.3;
         s.acc_z = -0.2;
         s.acc_raw_z = 480;
         if (call == 4) s.comp_rest_count = -120;
         if (call == 6) s.comp_still_count = -128;
         All_Calc_Orvo(&s);
     },
     12},
    {"zero sensitivity with a request", ORVO_MODE_223, 6,
     [](TrackerState& s) {
         s.gyro_sensitivity[1] = 0;
         s.comp_calib_request = 1;
     },
     [](TrackerState& s, int call) {
         for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = 0;
         s.acc_z = -1.1;
         s.acc_raw_z = 402;
         if (call == 8) s.gyro_sensitivity[0] = -kInf;
         All_Calc_Orvo(&s);
     },
     14},
    {"mode codes outside the four, all option bits", 300, 0xFFFFFFFFu, [](TrackerState&) {},
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 3) s.mode_code = -1;
         if (call == 5) s.euler_alt_frame = 1;
         All_Calc_Orvo(&s);
     },
     8},
    {"single exports in their own order", ORVO_MODE_222, 15,
     [](TrackerState& s) {
         s.orient_roll = 0.4;
         s.orient_pitch = -0.3;
         s.gyro_still_count[0] = s.gyro_still_count[1] = s.gyro_still_count[2] = 11;
     },
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         Mz_Calc(&s);
         Euler_Conv(&s);  // not run by the driver in this mode
         Locate_Calc(&s);
         for (uint8_t& c : s.gyro_still_count) ++c;
         Handle_Calc(&s);
         Comp_Calc(&s);
         Mag_Calc(&s);
         Acc_Calc(&s);
         Gyro_Calc(&s);
         if (call == 5) s.euler_alt_frame = 1;
     },
     10},
    {"angles at +-pi and a band across +-pi", ORVO_MODE_1023, 12,
     [](TrackerState& s) {
         s.orient_yaw = kPi;
         s.orient_roll = -kPi;
         s.mag_heading_offset = kPi;
         for (int i = 0; i < 6; ++i) {
             s.handle_band_hi[i] = -3.13;
             s.handle_band_lo[i] = 3.13;
             s.gyro_still_count[i] = 13;
         }
     },
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         s.mag_x = -225;
         s.mag_y = (call % 2) ? 0.5 : -0.5;
         for (int i = 0; i < 6; ++i) s.gyro_still_count[i] = static_cast<uint8_t>(12 + call % 3);
         Handle_Calc(&s);
         All_Calc_Orvo(&s);
     },
     9},
};

// Held at 90 degrees of pitch in the arcsine modes, then level: the yaw and
// roll increments grow without bound there.
void gravity_along_x(TrackerState& s, int call) {
    level_inputs(s, call);
    if (call < 300) {
        s.acc_x = 1.0 - 0.004 * (call % 3);
        s.acc_z = -0.01 * (call % 4);
    }
    All_Calc_Orvo(&s);
}

const HandCase kRangeCases[] = {
    {"pitch held at 90 degrees, mode 222", ORVO_MODE_222, 15, [](TrackerState&) {}, gravity_along_x, 400},
    {"pitch held at 90 degrees, mode 223", ORVO_MODE_223, 7, [](TrackerState&) {}, gravity_along_x, 400},
    {"huge finite carried values, mode 1023", ORVO_MODE_1023, 15,
     [](TrackerState& s) {
         s.orient_yaw = 1e6;
         s.handle_offset[1] = 1e308;
     },
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 20) s.gyro_offset[2] = -1e300;
         if (call == 30) s.orient_pitch = 1e308;
         All_Calc_Orvo(&s);
     },
     40},
    {"huge finite carried values, mode 222", ORVO_MODE_222, 15, [](TrackerState& s) { s.mag_field_strength = 1e308; },
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 10) s.orient_roll = 1e308;
         if (call == 20) s.acc_spare_hist[4] = -1e308;
         if (call == 25) s.acc_roll_alt_hist[20] = kNaN;
         All_Calc_Orvo(&s);
     },
     30},
};

uint64_t run_hand_case(const HandCase& c) {
    orvo_test::reset_windows();
    TrackerState s = hand_start(c.mode, c.options);
    c.setup(s);
    RecordHash hash;
    hash.add(s);
    for (int call = 0; call < c.calls; ++call) {
        c.step(s, call);
        hash.add(s);
    }
    return hash.value();
}

constexpr int32_t kModes[] = {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023, 0};

uint32_t stream_seed(uint32_t index) { return 2024u + 7919u * index; }

// The recorded hashes hold only for the math library they were recorded
// with: sin, cos, tan, atan and atan2 of many arguments in the ranges the
// stages use, hashed. A different library (another machine's glibc variant,
// another version) is told apart from a changed pipeline by this entry.
uint64_t math_library_fingerprint() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 8; ++b) {
            h ^= (bits >> (8 * b)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    uint32_t lcg = 12345u;
    auto next = [&lcg]() {
        lcg = lcg * 1664525u + 1013904223u;
        return lcg;
    };
    for (int i = 0; i < 200000; ++i) {
        const double x = (static_cast<double>(next()) / 4294967296.0 - 0.5) * 16.0;
        const double y = (static_cast<double>(next()) / 4294967296.0 - 0.5) * 4.0;
        mix(std::sin(x));
        mix(std::cos(x));
        mix(std::tan(x));
        mix(std::atan(x));
        mix(std::atan2(x, y));
    }
    return h;
}

constexpr const char* kFingerprintName = "math library fingerprint";

std::vector<Golden> current_hashes(std::vector<std::string>& names) {
    names.clear();
    std::vector<uint64_t> hashes;
    names.push_back(kFingerprintName);
    hashes.push_back(math_library_fingerprint());
    uint32_t index = 0;
    for (int32_t mode : kModes) {
        for (uint32_t options = 0; options < 16; ++options, ++index) {
            names.push_back("stream mode " + std::to_string(mode) + " options " + std::to_string(options));
            hashes.push_back(run_stream(mode, options, stream_seed(index)));
        }
    }
    for (const HandCase& c : kHandCases) {
        names.push_back(std::string("hand-made: ") + c.name);
        hashes.push_back(run_hand_case(c));
    }
    for (const HandCase& c : kRangeCases) {
        names.push_back(std::string("out of range: ") + c.name);
        hashes.push_back(run_hand_case(c));
    }
    std::vector<Golden> out;
    for (size_t i = 0; i < names.size(); ++i) out.push_back({names[i].c_str(), hashes[i]});
    return out;
}

TEST(GoldenRecords, EveryRecordAfterEveryCallMatchesTheRecordedHashes) {
    std::vector<std::string> names;
    const std::vector<Golden> now = current_hashes(names);

    if (const char* path = std::getenv("ORVO_GOLDEN_RECORD")) {
        std::FILE* f = std::fopen(path, "w");
        ASSERT_NE(f, nullptr) << "cannot write " << path;
        std::fprintf(f, "// Recorded by golden_records_test.cpp (ORVO_GOLDEN_RECORD); do not edit by hand.\n");
        for (const Golden& g : now)
            std::fprintf(f, "{\"%s\", 0x%016llxull},\n", g.name, static_cast<unsigned long long>(g.hash));
        ASSERT_EQ(std::fclose(f), 0);
        GTEST_SKIP() << now.size() << " hashes recorded to " << path;
    }

    const size_t golden_count = sizeof kGolden / sizeof kGolden[0];
    ASSERT_STREQ(kGolden[0].name, kFingerprintName) << "record the hashes afresh";
    if (now[0].hash != kGolden[0].hash) {
        GTEST_SKIP() << "this math library gives other bits than the one the hashes were recorded with; "
                        "record them afresh from known-good code (see the top of this file)";
    }
    ASSERT_EQ(now.size(), golden_count) << "the set of streams changed; record the hashes afresh";
    std::vector<std::string> differing;
    for (size_t i = 0; i < now.size(); ++i) {
        ASSERT_STREQ(now[i].name, kGolden[i].name) << "the set of streams changed; record the hashes afresh";
        if (now[i].hash != kGolden[i].hash) differing.push_back(now[i].name);
    }
    if (!differing.empty()) {
        std::string list;
        for (const std::string& d : differing) list += "\n  " + d;
        FAIL() << differing.size() << " of " << now.size() << " streams differ; the first is " << differing.front()
               << list;
    }
}

// The streams really reach what they are meant to cover (mode 1023, options 15).
// The same streams with the scalar kernels forced (the 4-wide ones run by
// default where the processor has them): the same bits, record by record.
TEST(GoldenRecords, TheScalarKernelsGiveTheRecordedHashesToo) {
    if (!orvo::wide_lanes()) std::printf("this processor runs the scalar kernels only\n");
    std::vector<std::string> names;
    orvo::force_scalar_lanes(true);
    const std::vector<Golden> scalar = current_hashes(names);
    orvo::force_scalar_lanes(false);
    if (scalar[0].hash != kGolden[0].hash) GTEST_SKIP() << "another math library (see above)";
    ASSERT_EQ(scalar.size(), sizeof kGolden / sizeof kGolden[0]);
    for (size_t i = 0; i < scalar.size(); ++i) EXPECT_EQ(scalar[i].hash, kGolden[i].hash) << names[i];
}

// The result caches off (every math-library call made, the default keeps
// them on), with the processor's kernels and with the scalar ones.
TEST(GoldenRecords, TheResultCachesOffGiveTheRecordedHashesToo) {
    for (const bool scalar : {false, true}) {
        std::vector<std::string> names;
        orvo::turn_memos_off(true);
        orvo::force_scalar_lanes(scalar);
        const std::vector<Golden> uncached = current_hashes(names);
        orvo::force_scalar_lanes(false);
        orvo::turn_memos_off(false);
        if (uncached[0].hash != kGolden[0].hash) GTEST_SKIP() << "another math library (see above)";
        ASSERT_EQ(uncached.size(), sizeof kGolden / sizeof kGolden[0]);
        for (size_t i = 0; i < uncached.size(); ++i)
            EXPECT_EQ(uncached[i].hash, kGolden[i].hash) << names[i] << (scalar ? " (scalar kernels)" : "");
    }
}

TEST(GoldenRecords, StreamsHandOverFramesRestAndServeCalibration) {
    bool alt_led = false, dead_band = false, strong = false, served = false;
    run_stream(ORVO_MODE_1023, 15, stream_seed(3 * 16 + 15), [&](const TrackerState& s, bool pending) {
        alt_led = alt_led || s.euler_alt_frame != 0;
        dead_band = dead_band || s.gyro_still_count[0] > 12 || s.gyro_still_count[3] > 12;
        strong = strong || s.comp_rest_count <= -5;
        served = served || (pending && s.comp_calib_request == 0);
    });
    EXPECT_TRUE(alt_led) << "no hand-over to the alternate frame";
    EXPECT_TRUE(dead_band) << "no still period long enough for the dead band";
    EXPECT_TRUE(strong) << "no strong offset update";
    EXPECT_TRUE(served) << "no calibration request served";
}

}  // namespace
