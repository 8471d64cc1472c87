// Runs a fixed set of synthetic sample streams through All_Calc_Orvo and
// writes the record after every call to a file, for comparing builds.
//
// Usage: record_streams OUTPUT
//        record_streams --follow REFERENCE OUTPUT
// (record_streams_scalar: the same with the scalar kernels forced.)
//
// With --follow, every call starts from REFERENCE's record as the previous
// call left it there (the same caller then writes the same inputs), so each
// output record shows what this build makes of exactly the reference's input
// to that call, without differences carried over from earlier calls.
//
// The streams come from the test kit's generator (head_stream.h), which
// uses only + - * / and sqrt (no libm transcendental), so every platform
// feeds the library bit-identical inputs as long as the library's outputs
// that flow back into the inputs (gyro_offset, acc_scale_z) agree. The streams run in
// a fixed order in one process, so the process-wide window counters follow
// the same sequence everywhere.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orvomath.h"
#include "head_stream.h"
#include "record_format.h"

#ifdef _WIN32
#include <windows.h>
#endif
#if ORVO_FORCE_SCALAR_KERNELS
#include "lanes.h"
#include "memo.h"
#endif

namespace {

using AllCalcFn = TrackerState*(ORVO_CALL*)(TrackerState*);
using orvo_testkit::Lcg;
using orvo_testkit::Quat;

constexpr int kSamples = orvo_testkit::kHeadTourSamples;
constexpr int32_t kModes[] = {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023, 0};
constexpr uint32_t kOptionCount = 16;
constexpr uint8_t kReservedPattern = 0xA5;
constexpr double kGyroBiasDrift[3] = {0.012, -0.009, 0.015};  // offset units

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
    const Quat q = Quat{0.2, tilt, 0, turn}.normalized();  // about 157 deg of yaw, a little roll
    const bool early_request = (seed & 1u) != 0;
    double bias[3];
    for (int i = 0; i < 3; ++i) bias[i] = orvo_testkit::kGyroStartOffset + kGyroBiasDrift[i] * bias_scale;
    orvo_testkit::HeadStream head(orvo_testkit::kHeadTour, scale, q, bias, true);

    TrackerState s = orvo_testkit::stream_start(mode, options, kReservedPattern);
    if (follow && std::memcmp(&s, follow, sizeof s) != 0) {
        std::fprintf(stderr, "the reference's starting record differs (mode %d, options %u)\n", mode, options);
        return false;
    }
    out.put(&s, sizeof s);

    for (int t = 0; t < kSamples; ++t) {
        if (follow) s = follow[t];
        head.write_inputs(t, s, rng);
        if ((early_request && t == 195) || t == 392) s.comp_calib_request = 1;

        if (all_calc(&s) != &s) {
            std::fprintf(stderr, "All_Calc_Orvo did not return its argument (mode %d, options %u, sample %d)\n", mode,
                         options, t);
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
#if ORVO_FORCE_SCALAR_KERNELS
    // Linked with the library's static form: the scalar kernels, whatever the
    // processor has, and every math-library call made (the result caches off).
    orvo::force_scalar_lanes(true);
    orvo::turn_memos_off(true);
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
