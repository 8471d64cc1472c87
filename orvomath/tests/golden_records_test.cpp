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
// odd call sequences of the single exports.
//
// The inputs are made with an integer LCG and + - * / and sqrt only (all
// correctly rounded), so they do not depend on the math library; the
// recorded hashes do, through the library's own sin, cos, tan, atan and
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

#include "orvomath.h"
#include "test_support.h"

namespace {

struct Golden {
    const char* name;
    uint64_t hash;
};

constexpr Golden kGolden[] = {
#include "golden_records.inc"
};

// Byte ranges of the record that hold no doubles: reserved areas and the
// integer and byte fields.
struct ByteRange {
    size_t begin, end;
};

constexpr size_t kBlock = offsetof(TrackerState, gyro_axis);
constexpr size_t kBlockSize = sizeof(GyroAxisBlock);

bool in_double_field(size_t offset) {
    static const ByteRange kNonDouble[] = {
        {offsetof(TrackerState, reserved_0), offsetof(TrackerState, acc_offset_z)},
        {offsetof(TrackerState, reserved_1), offsetof(TrackerState, gyro_sensitivity)},
        {offsetof(TrackerState, reserved_2), offsetof(TrackerState, acc_scale_z)},
        {offsetof(TrackerState, reserved_3), offsetof(TrackerState, gyro_deadband)},
        {offsetof(TrackerState, reserved_4), offsetof(TrackerState, acc_raw_z)},
        {offsetof(TrackerState, reserved_6), offsetof(TrackerState, gyro_axis)},
        {offsetof(TrackerState, reserved_7), offsetof(TrackerState, acc_roll)},
        {offsetof(TrackerState, reserved_8), offsetof(TrackerState, acc_x)},
        {offsetof(TrackerState, reserved_10), sizeof(TrackerState)},
    };
    for (const ByteRange& r : kNonDouble) {
        if (offset >= r.begin && offset < r.end) return false;
    }
    if (offset >= kBlock && offset < kBlock + 6 * kBlockSize) {
        const size_t in_block = (offset - kBlock) % kBlockSize;
        if (in_block >= offsetof(GyroAxisBlock, reserved_0) && in_block < offsetof(GyroAxisBlock, gyro_sign_ref_prev))
            return false;
        if (in_block >= offsetof(GyroAxisBlock, reserved_1) && in_block < offsetof(GyroAxisBlock, gyro_incr_prev))
            return false;
    }
    return true;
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

struct Lcg {
    uint32_t s;
    double uniform() {  // [0, 1), 24 bits, exact
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) * (1.0 / 16777216.0);
    }
    double noise(double amplitude) { return (uniform() - 0.5) * (2 * amplitude); }
};

constexpr double kPi = 3.14159265358979;
constexpr double kDeg = 0.017453292519943278;
constexpr uint8_t kReservedPattern = 0x5A;

// Sensor model of the streams.
constexpr double kGyroSensitivity[3] = {2.0, 2.1, 1.9};
constexpr double kGyroDeadband[3] = {2.0, 1.5, 2.5};
constexpr double kGyroBias[3] = {2.012, 1.991, 2.015};  // offset units
constexpr double kGyroStartOffset = 2.0;
constexpr double kGyroStep = 4.0 / 1023.0;  // converter step, offset units
constexpr double kAccOffsetZ = 512.0;
constexpr double kAccTrueScaleZ = 100.0;  // raw units per g
constexpr double kFieldNorth = 225.0;
constexpr double kFieldDown = 389.7114317029974;

int32_t round_to_int(double x) { return static_cast<int32_t>(x >= 0 ? x + 0.5 : x - 0.5); }
double quantize(double x, double steps_per_unit) { return round_to_int(x * steps_per_unit) / steps_per_unit; }

// Body-to-world rotation as a unit quaternion, turned by small body rotations.
struct Quat {
    double w, x, y, z;

    Quat normalized() const {
        const double n = std::sqrt(w * w + x * x + y * y + z * z);
        return {w / n, x / n, y / n, z / n};
    }
    Quat turned(double bx, double by, double bz) const {
        const double b = bx * 0.5, c = by * 0.5, d = bz * 0.5;
        return Quat{w - x * b - y * c - z * d, w * b + x + (y * d - z * c), w * c + y + (z * b - x * d),
                    w * d + z + (x * c - y * b)}
            .normalized();
    }
    // Row 0 and row 2 of the body-to-world matrix (north and down in body axes).
    void rows(double north[3], double down[3]) const {
        north[0] = 1 - 2 * (y * y + z * z);
        north[1] = 2 * (x * y - w * z);
        north[2] = 2 * (x * z + w * y);
        down[0] = 2 * (x * z - w * y);
        down[1] = 2 * (y * z + w * x);
        down[2] = 1 - 2 * (x * x + y * y);
    }
};

// Body rates in degrees per sample, linear between key samples.
struct Key {
    int t;
    double x, y, z;
};

constexpr int kSamples = 320;
constexpr Key kMotion[] = {
    {0, 0, 0, 0},           {24, 0, 0, 0},                            // still, level
    {28, 0, 0, 2.0},        {48, 0, 0, 2.0},        {52, 0, 0, 0},    // heading across +-180 deg
    {56, 0, 2.2, 0},        {80, 0, 2.2, 0},        {84, 0, 0, 0},    // pitch up past 60 deg
    {90, 0.8, 0, 0.6},      {104, -0.8, 0, -0.6},   {110, 0, 0, 0},   // wiggle at high pitch
    {140, 0, 0, 0},                                                   // still at high pitch
    {146, 2.8, -2.4, 0},    {168, 2.8, -2.4, 0},    {174, 0, 0, 0},   // pitch down, roll past 60 deg
    {194, 0, 0, 0},                                                   // still, rolled
    {198, -3.0, 0, 0},      {222, -3.0, 0, 0},      {226, 0, 0, 0},   // roll back
    {230, 1.2, -1.0, 1.8},  {236, -1.2, 1.0, -1.8}, {242, 1.2, -1.0, 1.8},  // fast shaking
    {248, 0, 0, 0},         {kSamples, 0, 0, 0},                      // still; calibration
};

void body_rate(int t, double scale, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    for (size_t i = 0; i + 1 < sizeof kMotion / sizeof kMotion[0]; ++i) {
        const Key& a = kMotion[i];
        const Key& b = kMotion[i + 1];
        if (t < a.t || t >= b.t) continue;
        const double f = static_cast<double>(t - a.t) / static_cast<double>(b.t - a.t);
        out[0] = (a.x + (b.x - a.x) * f) * kDeg * scale;
        out[1] = (a.y + (b.y - a.y) * f) * kDeg * scale;
        out[2] = (a.z + (b.z - a.z) * f) * kDeg * scale;
        return;
    }
}

TrackerState stream_start(int32_t mode, uint32_t options) {
    TrackerState s;
    std::memset(&s, 0, sizeof s);
    orvo_test::fill_reserved(s, kReservedPattern);
    for (int i = 0; i < 3; ++i) {
        s.gyro_offset[i] = kGyroStartOffset;
        s.gyro_sensitivity[i] = kGyroSensitivity[i];
        s.gyro_deadband[i] = kGyroDeadband[i];
    }
    s.acc_offset_z = kAccOffsetZ;
    s.acc_scale_z = 94.0;  // the caller's first guess; calibration re-estimates it
    s.mag_inclination_deg = 60.0;
    s.rate_tolerance_deg = 0.2;
    s.comp_gain = 0.05;
    s.calc_options = options;
    s.mode_code = mode;
    s.mag_heading_offset = 0.1;
    s.mag_z_sign_limit = -0.7;
    return s;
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
    Quat q = Quat{0.2, 0.03 * rng.uniform(), 0, 0.97 + 0.02 * rng.uniform()}.normalized();
    const int request_at = 100 + static_cast<int>(rng.uniform() * 60);

    TrackerState s = stream_start(mode, options);
    RecordHash hash;
    hash.add(s);
    for (int t = 0; t < kSamples; ++t) {
        double w[3];
        body_rate(t, scale, w);
        q = q.turned(w[0], w[1], w[2]);
        double north[3], down[3];
        q.rows(north, down);
        const bool moving = w[0] != 0 || w[1] != 0 || w[2] != 0;

        for (int i = 0; i < 3; ++i) {
            const double units = kGyroBias[i] - kGyroSensitivity[i] * w[i] * 22.5 / kPi + rng.noise(0.5 * kGyroStep);
            const double raw = round_to_int(units / kGyroStep) * kGyroStep;
            const double incr = (s.gyro_offset[i] - raw) * kPi / (22.5 * kGyroSensitivity[i]);
            GyroAxisBlock& b = s.gyro_axis[i];
            b.gyro_incr = incr;
            b.gyro_sign_ref = incr;
            b.gyro_accum[0] += incr;
            b.gyro_accum[2] += 1.0;
        }

        const double lin = moving ? 0.02 : 0.002;
        s.acc_x = quantize(-down[0] + rng.noise(lin), 1024.0);
        s.acc_y = quantize(-down[1] + rng.noise(lin), 1024.0);
        s.acc_raw_z = kAccOffsetZ + round_to_int((-down[2] + rng.noise(lin)) * kAccTrueScaleZ);
        s.acc_z = (s.acc_raw_z - kAccOffsetZ) / s.acc_scale_z;

        double m[3];
        for (int k = 0; k < 3; ++k)
            m[k] = quantize(north[k] * kFieldNorth + down[k] * kFieldDown + rng.noise(1.5), 2.0);
        s.mag_x = m[0];
        s.mag_y = m[1];
        if (mode != 222 && mode != 223) s.mag_z = m[2];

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
    {"nan gyro increments", 1023, 15, [](TrackerState&) {},
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 3) s.gyro_axis[call % 3].gyro_incr = kNaN;
         if (call == 5) s.gyro_axis[0].gyro_sign_ref = kNaN;
         All_Calc_Orvo(&s);
     },
     40},
    {"infinite accelerometer", 222, 7, [](TrackerState&) {},
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 2) s.acc_x = kInf;
         if (call == 4) s.acc_y = -kInf;
         All_Calc_Orvo(&s);
     },
     12},
    {"nan and infinite magnetometer", 511, 15, [](TrackerState&) {},
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 1) s.mag_x = kNaN;
         if (call == 3) s.mag_z = kInf;
         if (call == 6) s.acc_z = kNaN;
         All_Calc_Orvo(&s);
     },
     10},
    {"infinite and huge orientation", 223, 15,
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
    {"pitch at the hand-over limits", 1023, 7,
     [](TrackerState& s) { s.orient_pitch = 1.0471975511965967; },
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 2) s.orient_pitch_alt = -1.05;
         if (call == 4) s.orient_pitch = kPi / 2;
         All_Calc_Orvo(&s);
     },
     8},
    {"stillness counts above 38", 1023, 15,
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
    {"rest counters out of range", 511, 7,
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
    {"zero sensitivity with a request", 223, 6,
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
    {"mode codes outside the four, all option bits", 300, 0xFFFFFFFFu,
     [](TrackerState&) {},
     [](TrackerState& s, int call) {
         level_inputs(s, call);
         if (call == 3) s.mode_code = -1;
         if (call == 5) s.euler_alt_frame = 1;
         All_Calc_Orvo(&s);
     },
     8},
    {"single exports in their own order", 222, 15,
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
    {"angles at +-pi and a band across +-pi", 1023, 12,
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

constexpr int32_t kModes[] = {222, 223, 511, 1023, 0};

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
TEST(GoldenRecords, StreamsHandOverFramesRestAndServeCalibration) {
    bool alt_led = false, dead_band = false, strong = false, served = false;
    run_stream(1023, 15, stream_seed(3 * 16 + 15), [&](const TrackerState& s, bool pending) {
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
