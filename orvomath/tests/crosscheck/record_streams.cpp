// Runs a fixed set of synthetic sample streams through All_Calc_Orvo and
// writes the record after every call to a file, for comparing builds.
//
// Usage: record_streams OUTPUT
//        record_streams --follow REFERENCE OUTPUT
//
// With --follow, every call starts from REFERENCE's record as the previous
// call left it there (the same caller then writes the same inputs), so each
// output record shows what this build makes of exactly the reference's input
// to that call, without differences carried over from earlier calls.
//
// The streams are made with integer-seeded arithmetic that uses only
// + - * / and sqrt (no libm transcendental), so every platform feeds the
// library bit-identical inputs as long as the library's outputs that flow
// back into the inputs (gyro_offset, acc_scale_z) agree. The streams run in
// a fixed order in one process, so the process-wide window counters follow
// the same sequence everywhere.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orvomath.h"
#include "record_format.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using AllCalcFn = TrackerState*(ORVO_CALL*)(TrackerState*);

constexpr double kPi = 3.14159265358979;
constexpr double kDeg = 0.017453292519943278;
constexpr int kSamples = 480;
constexpr int32_t kModes[] = {222, 223, 511, 1023, 0};
constexpr uint32_t kOptionCount = 16;
constexpr uint8_t kReservedPattern = 0xA5;

// Sensor model.
constexpr double kGyroSensitivity[3] = {2.0, 2.1, 1.9};
constexpr double kGyroDeadband[3] = {2.0, 1.5, 2.5};
constexpr double kGyroBiasDrift[3] = {0.012, -0.009, 0.015};  // offset units
constexpr double kGyroStartOffset = 2.0;
constexpr double kAccOffsetZ = 512.0;
constexpr double kAccTrueScaleZ = 100.0;   // raw units per g
constexpr double kAccStartScaleZ = 94.0;   // the caller's first guess
constexpr double kFieldNorth = 225.0;      // 450 units at 60 degrees dip
constexpr double kFieldDown = 389.71143170299740;

struct Lcg {
    uint32_t s;
    double uniform() {  // [0, 1), 24 bits, exact
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) * (1.0 / 16777216.0);
    }
    double noise(double amplitude) { return (uniform() - 0.5) * (2 * amplitude); }
};

int32_t round_to_int(double x) { return static_cast<int32_t>(x >= 0 ? x + 0.5 : x - 0.5); }
double quantize(double x, double steps_per_unit) { return round_to_int(x * steps_per_unit) / steps_per_unit; }

// Body-to-world rotation as a unit quaternion.
struct Quat {
    double w, x, y, z;
};

Quat normalized(const Quat& q) {
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

// q * (1, bx/2, by/2, bz/2): a small rotation about the body axes.
Quat turn_body(const Quat& q, double bx, double by, double bz) {
    const double b = bx * 0.5, c = by * 0.5, d = bz * 0.5;
    return normalized({q.w - q.x * b - q.y * c - q.z * d,
                       q.w * b + q.x + (q.y * d - q.z * c),
                       q.w * c + q.y + (q.z * b - q.x * d),
                       q.w * d + q.z + (q.x * c - q.y * b)});
}

struct Matrix {
    double m[3][3];
};

Matrix rotation(const Quat& q) {
    Matrix r;
    r.m[0][0] = 1 - 2 * (q.y * q.y + q.z * q.z);
    r.m[0][1] = 2 * (q.x * q.y - q.w * q.z);
    r.m[0][2] = 2 * (q.x * q.z + q.w * q.y);
    r.m[1][0] = 2 * (q.x * q.y + q.w * q.z);
    r.m[1][1] = 1 - 2 * (q.x * q.x + q.z * q.z);
    r.m[1][2] = 2 * (q.y * q.z - q.w * q.x);
    r.m[2][0] = 2 * (q.x * q.z - q.w * q.y);
    r.m[2][1] = 2 * (q.y * q.z + q.w * q.x);
    r.m[2][2] = 1 - 2 * (q.x * q.x + q.y * q.y);
    return r;
}

// Body rates in degrees per sample, linear between key samples.
struct Key {
    int t;
    double x, y, z;
};

constexpr Key kMotion[] = {
    {0, 0, 0, 0},        {40, 0, 0, 0},                              // still, level
    {50, 0, 0, 1.2},     {80, 0, 0, 1.2},     {90, 0, 0, 0},         // yaw turn across +-180 deg
    {100, 0, 1.8, 0},    {130, 0, 1.8, 0},    {140, 0, 0, 0},        // pitch up past 60 deg
    {150, 0.6, 0, 0.5},  {175, -0.6, 0, -0.5}, {190, 0, 0, 0},       // wiggle at high pitch
    {230, 0, 0, 0},                                                  // still at high pitch
    {240, 2.4, -1.8, 0}, {270, 2.4, -1.8, 0}, {280, 0, 0, 0},        // pitch down, roll past 60 deg
    {300, 0, 0, 0},                                                  // still, rolled
    {305, -2.4, 0, 0},   {335, -2.4, 0, 0},   {340, 0, 0, 0},        // roll back
    {345, 1.0, -0.8, 1.5}, {355, -1.0, 0.8, -1.5}, {365, 1.0, -0.8, 1.5},  // fast shaking
    {375, -1.0, 0.8, -1.5}, {380, 0, 0, 0},
    {kSamples, 0, 0, 0},                                             // still; calibration
};

void body_rate(int t, double scale, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    const int n = static_cast<int>(sizeof kMotion / sizeof kMotion[0]);
    for (int i = 0; i + 1 < n; ++i) {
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

void fill_reserved(TrackerState& s) {
    auto fill = [](uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(kReservedPattern + i);
    };
    fill(s.reserved_0, sizeof s.reserved_0);
    fill(s.reserved_1, sizeof s.reserved_1);
    fill(s.reserved_2, sizeof s.reserved_2);
    fill(s.reserved_3, sizeof s.reserved_3);
    fill(s.reserved_4, sizeof s.reserved_4);
    fill(s.reserved_5, sizeof s.reserved_5);
    fill(s.reserved_6, sizeof s.reserved_6);
    fill(s.reserved_7, sizeof s.reserved_7);
    fill(s.reserved_8, sizeof s.reserved_8);
    fill(s.reserved_9, sizeof s.reserved_9);
    fill(s.reserved_10, sizeof s.reserved_10);
    for (GyroAxisBlock& b : s.gyro_axis) {
        fill(b.reserved_0, sizeof b.reserved_0);
        fill(b.reserved_1, sizeof b.reserved_1);
    }
}

void start_state(TrackerState& s, int32_t mode, uint32_t options) {
    std::memset(&s, 0, sizeof s);
    fill_reserved(s);
    for (int i = 0; i < 3; ++i) {
        s.gyro_offset[i] = kGyroStartOffset;
        s.gyro_sensitivity[i] = kGyroSensitivity[i];
        s.gyro_deadband[i] = kGyroDeadband[i];
    }
    s.acc_offset_z = kAccOffsetZ;
    s.acc_scale_z = kAccStartScaleZ;
    s.mag_inclination_deg = 60.0;
    s.rate_tolerance_deg = 0.2;
    s.comp_gain = 0.05;
    s.calc_options = options;
    s.mode_code = mode;
    s.mag_heading_offset = 0.1;
    s.mag_z_sign_limit = -0.7;
}

class Writer {
public:
    explicit Writer(std::FILE* f) : f_(f) {}
    void put(const void* p, size_t n) {
        if (ok_ && std::fwrite(p, 1, n, f_) != n) ok_ = false;
    }
    bool ok() const { return ok_; }

private:
    std::FILE* f_;
    bool ok_ = true;
};

// One stream: the caller's side of a device moving by the key frames.
// follow: the reference's records of this stream, or null.
bool run_stream(AllCalcFn all_calc, int32_t mode, uint32_t options, uint32_t seed, const TrackerState* follow,
                Writer& out) {
    Lcg rng{seed};
    const double scale = 0.95 + 0.25 * rng.uniform();
    const double bias_scale = 0.5 + rng.uniform();
    const double tilt = 0.03 * rng.uniform();
    const double turn = 0.97 + 0.02 * rng.uniform();
    Quat q = normalized({0.2, tilt, 0, turn});  // about 157 deg of yaw, a little roll
    const bool early_request = (seed & 1u) != 0;
    const double step = 4.0 / 1023.0;  // gyro converter step, offset units

    TrackerState s;
    start_state(s, mode, options);
    if (follow && std::memcmp(&s, follow, sizeof s) != 0) {
        std::fprintf(stderr, "the reference's starting record differs (mode %d, options %u)\n", mode, options);
        return false;
    }
    out.put(&s, sizeof s);

    for (int t = 0; t < kSamples; ++t) {
        if (follow) s = follow[t];
        double w[3];
        body_rate(t, scale, w);
        q = turn_body(q, w[0], w[1], w[2]);
        const Matrix r = rotation(q);
        const bool moving = w[0] != 0 || w[1] != 0 || w[2] != 0;

        // Gyroscope: raw converter reading from the true rate and bias (the
        // reading falls as the rate rises), then the increment formed with
        // the library's current offset, which grows with the offset.
        for (int i = 0; i < 3; ++i) {
            const double bias = kGyroStartOffset + kGyroBiasDrift[i] * bias_scale;
            const double units = bias - kGyroSensitivity[i] * w[i] * 22.5 / kPi + rng.noise(0.5 * step);
            const double raw = round_to_int(units / step) * step;
            const double incr = (s.gyro_offset[i] - raw) * kPi / (22.5 * kGyroSensitivity[i]);
            GyroAxisBlock& b = s.gyro_axis[i];
            b.gyro_incr = incr;
            b.gyro_sign_ref = incr;
            b.gyro_accum[0] += incr;
            b.gyro_accum[1] += incr >= 0 ? incr : -incr;
            b.gyro_accum[2] += 1.0;
        }

        // Accelerometer: gravity in body axes plus some linear acceleration.
        const double lin = moving ? 0.02 : 0.002;
        const double ax = -r.m[2][0] + rng.noise(lin);
        const double ay = -r.m[2][1] + rng.noise(lin);
        const double az = -r.m[2][2] + rng.noise(lin);
        s.acc_x = quantize(ax, 1024.0);
        s.acc_y = quantize(ay, 1024.0);
        s.acc_raw_z = kAccOffsetZ + round_to_int(az * kAccTrueScaleZ);
        s.acc_z = (s.acc_raw_z - kAccOffsetZ) / s.acc_scale_z;

        // Magnetometer: the world field in body axes; z only where the mode takes it.
        double m[3];
        for (int k = 0; k < 3; ++k) m[k] = quantize(r.m[0][k] * kFieldNorth + r.m[2][k] * kFieldDown + rng.noise(1.5), 2.0);
        s.mag_x = m[0];
        s.mag_y = m[1];
        if (mode != 222 && mode != 223) s.mag_z = m[2];

        if ((early_request && t == 195) || t == 392) s.comp_calib_request = 1;

        if (all_calc(&s) != &s) {
            std::fprintf(stderr, "All_Calc_Orvo did not return its argument (mode %d, options %u, sample %d)\n",
                         mode, options, t);
            return false;
        }
        out.put(&s, sizeof s);
    }
    return true;
}

}  // namespace

bool read_header(std::FILE* f, orvo_cross::FileHeader& h) {
    return std::fread(&h, sizeof h, 1, f) == 1 && std::memcmp(h.magic, orvo_cross::kMagic, sizeof h.magic) == 0;
}

int main(int argc, char** argv) {
    const char* reference = nullptr;
    const char* output = nullptr;
    if (argc == 2) {
        output = argv[1];
    } else if (argc == 4 && std::strcmp(argv[1], "--follow") == 0) {
        reference = argv[2];
        output = argv[3];
    } else {
        std::fprintf(stderr, "usage: %s [--follow REFERENCE] OUTPUT\n", argv[0]);
        return 2;
    }

#ifdef _WIN32
    HMODULE lib = LoadLibraryA("orvomath.dll");
    if (!lib) {
        std::fprintf(stderr, "cannot load orvomath.dll (error %lu)\n", GetLastError());
        return 1;
    }
    FARPROC proc = GetProcAddress(lib, "All_Calc_Orvo");
    if (!proc) {
        std::fprintf(stderr, "orvomath.dll has no export All_Calc_Orvo\n");
        return 1;
    }
    AllCalcFn all_calc;
    static_assert(sizeof all_calc == sizeof proc, "function pointer size");
    std::memcpy(&all_calc, &proc, sizeof all_calc);
#else
    AllCalcFn all_calc = &All_Calc_Orvo;
#endif

    const uint32_t stream_count = static_cast<uint32_t>(sizeof kModes / sizeof kModes[0]) * kOptionCount;
    orvo_cross::FileHeader header;
    std::memcpy(header.magic, orvo_cross::kMagic, sizeof header.magic);
    header.record_size = sizeof(TrackerState);
    header.stream_count = stream_count;
    header.records_per_stream = kSamples + 1;
    header.zero = 0;

    std::FILE* ref = nullptr;
    std::vector<TrackerState> follow;
    if (reference) {
        ref = std::fopen(reference, "rb");
        orvo_cross::FileHeader h;
        if (!ref || !read_header(ref, h) || std::memcmp(&h, &header, sizeof h) != 0) {
            std::fprintf(stderr, "%s is not a recording of these streams\n", reference);
            return 1;
        }
        follow.resize(kSamples + 1);
    }

    std::FILE* f = std::fopen(output, "wb");
    if (!f) {
        std::fprintf(stderr, "cannot create %s\n", output);
        return 1;
    }
    Writer out(f);
    out.put(&header, sizeof header);

    bool ok = true;
    uint32_t index = 0;
    for (int32_t mode : kModes) {
        for (uint32_t options = 0; options < kOptionCount && ok; ++options, ++index) {
            if (ref && std::fread(follow.data(), sizeof(TrackerState), follow.size(), ref) != follow.size()) {
                std::fprintf(stderr, "%s is cut short\n", reference);
                ok = false;
                break;
            }
            ok = run_stream(all_calc, mode, options, 12345u + 7919u * index, ref ? follow.data() : nullptr, out);
        }
    }
    ok = ok && out.ok();
    if (std::fclose(f) != 0) ok = false;
    if (ref) std::fclose(ref);
    if (!ok) {
        std::fprintf(stderr, "recording into %s failed\n", output);
        return 1;
    }
#ifdef _WIN32
    FreeLibrary(lib);
#endif
    std::printf("%u streams of %d samples recorded to %s%s%s\n", stream_count, kSamples, output,
                reference ? ", each call following " : "", reference ? reference : "");
    return 0;
}
