// orvo_ratio: the pipeline's cost against its own floor, on the shipped
// recording and on the synthetic head motion.
//
//   orvo_ratio <source root> <log dir> [rounds]
//       For each stream and for modes 222 and 1023: ns per sample of
//       All_Calc_Orvo (calc_options 15), of the floor (the math-library
//       calls of the same pass, with the same arguments, made alone:
//       <log dir>/libm.<stream>.<mode>.log from orvo_libm_log) and of the
//       bench's Madgwick MARG update; median and minimum over the rounds,
//       the three taking turns within each round so that load falls on all
//       alike; the ratios of the medians and of the minimums; on the
//       recording, whether each mode's target is met (on the median of
//       each round's own ratio).
//   orvo_ratio <source root> <log dir> --once <stream> <pipeline|floor|madgwick> <mode>
//       One pass of one of them, for counting instructions under callgrind
//       (--toggle-collect=orvo_ratio_pass_*).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_options.h"
#if ORVO_RATIO_KERNELS
#include "lanes.h"
#endif
#include "libm_calls.h"
#include "madgwick.h"
#include "streams.h"

using orvo_bench::Sample;

namespace {

constexpr int kModes[] = {ORVO_MODE_222, ORVO_MODE_1023};
// Mode 222 at most 2.5 times its floor on the recording, mode 1023 at most 2.3.
constexpr double kTarget222 = 2.5;
constexpr double kTarget1023 = 2.3;

volatile double sink;

// The three passes, kept out of line so that callgrind can count each alone.
extern "C" __attribute__((noinline)) void orvo_ratio_pass_pipeline(TrackerState& s, const std::vector<Sample>& in) {
    orvo_bench::run_pass(s, in);
}

extern "C" __attribute__((noinline)) void orvo_ratio_pass_floor(const orvo_bench::LibmLog& log) {
    sink = orvo_bench::replay_calls(log);
}

extern "C" __attribute__((noinline)) void orvo_ratio_pass_madgwick(orvo_bench::Madgwick& f,
                                                                   const std::vector<Sample>& in) {
    for (const Sample& x : in) {
        orvo_bench::madgwick_marg(f, float(x.gyro_incr[0] * 125), float(x.gyro_incr[1] * 125),
                                  float(x.gyro_incr[2] * 125), float(-x.acc[0]), float(-x.acc[1]), float(-x.acc[2]),
                                  float(x.mag[0]), float(x.mag[1]), float(x.mag[2]));
    }
    sink = f.q0;
}

template <typename F>
double seconds(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Figures {
    std::vector<double> ns;  // per sample, one per round
    double median() const {
        std::vector<double> v = ns;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }
    double minimum() const { return *std::min_element(ns.begin(), ns.end()); }
};

std::string log_path(const std::string& dir, const std::string& stream, int mode) {
    return dir + "/libm." + stream + "." + std::to_string(mode) + ".log";
}

void report_stream(const std::string& name, const std::string& root, const std::string& dir, int rounds) {
    const std::vector<Sample> in = orvo_bench::named_stream(name, root);
    const double n = static_cast<double>(in.size());
    struct Mode {
        int mode;
        TrackerState warm;
        orvo_bench::LibmLog log;
        Figures pipeline, floor, scalar;
    };
    std::vector<Mode> modes;
    for (int m : kModes)
        modes.push_back({m, orvo_bench::warm_record(in, m), orvo_bench::read_log(log_path(dir, name, m)), {}, {}, {}});
#if ORVO_RATIO_KERNELS
    const bool wide = orvo::wide_lanes();
    const char* kernels = wide ? "4-wide where the processor has AVX2" : "scalar, the processor has no AVX2";
#else
    const char* kernels = "as liborvomath.so chooses them";
#endif
    for (const Mode& m : modes) {
        if (m.log.samples != static_cast<int>(in.size()))
            throw std::runtime_error(log_path(dir, name, m.mode) + " was recorded on another stream");
    }
    Figures madgwick;
    for (int r = 0; r < rounds; ++r) {
        for (Mode& m : modes) {
            TrackerState s = m.warm;
            m.pipeline.ns.push_back(seconds([&] { orvo_ratio_pass_pipeline(s, in); }) * 1e9 / n);
            m.floor.ns.push_back(seconds([&] { orvo_ratio_pass_floor(m.log); }) * 1e9 / n);
#if ORVO_RATIO_KERNELS
            if (wide) {
                orvo::force_scalar_lanes(true);
                s = m.warm;
                m.scalar.ns.push_back(seconds([&] { orvo_ratio_pass_pipeline(s, in); }) * 1e9 / n);
                orvo::force_scalar_lanes(false);
            }
#endif
        }
        orvo_bench::Madgwick f;
        madgwick.ns.push_back(seconds([&] { orvo_ratio_pass_madgwick(f, in); }) * 1e9 / n);
    }
    std::printf("\n%s: %zu samples, %d rounds (ns per sample; kernels: %s)\n", name.c_str(), in.size(), rounds,
                kernels);
    std::printf("%-6s %12s %12s %10s %10s %12s %12s %10s %10s %10s\n", "mode", "pipe median", "floor median",
                "calls/smp", "x floor", "pipe min", "floor min", "x floor", "x Madgw.", "(min)");
    for (const Mode& m : modes) {
        std::printf("%-6d %12.1f %12.1f %10.1f %10.2f %12.1f %12.1f %10.2f %10.2f %10.2f\n", m.mode,
                    m.pipeline.median(), m.floor.median(), m.log.calls.size() / n,
                    m.pipeline.median() / m.floor.median(), m.pipeline.minimum(), m.floor.minimum(),
                    m.pipeline.minimum() / m.floor.minimum(), m.pipeline.median() / madgwick.median(),
                    m.pipeline.minimum() / madgwick.minimum());
    }
    std::printf("%-6s %12.1f %12s %10s %10s %12.1f\n", "Madgw.", madgwick.median(), "-", "-", "-", madgwick.minimum());
    // The targets are set on the recording, judged on the median of the
    // rounds' own ratios: within a round the pipeline and the floor run back
    // to back, so a burst of other work on a shared machine moves both, while
    // the medians' and the minimums' ratios pair figures of different rounds.
    if (name == "recording") {
        for (const Mode& m : modes) {
            const double target = m.mode == ORVO_MODE_222 ? kTarget222 : kTarget1023;
            Figures per_round;
            for (size_t r = 0; r < m.pipeline.ns.size(); ++r) per_round.ns.push_back(m.pipeline.ns[r] / m.floor.ns[r]);
            const double ratio = per_round.median();
            std::printf(
                "target: mode %d at most %.1fx its floor: %s (median of the rounds' ratios %.2fx; medians %.2fx, "
                "minimums %.2fx)\n",
                m.mode, target, ratio <= target ? "met" : "NOT met", ratio, m.pipeline.median() / m.floor.median(),
                m.pipeline.minimum() / m.floor.minimum());
        }
    }
    for (const Mode& m : modes) {
        if (m.scalar.ns.empty()) continue;
        std::printf("mode %d with the scalar kernels forced: median %.1f (%.2fx floor), minimum %.1f (%.2fx floor)\n",
                    m.mode, m.scalar.median(), m.scalar.median() / m.floor.median(), m.scalar.minimum(),
                    m.scalar.minimum() / m.floor.minimum());
    }
}

int once(const std::string& root, const std::string& dir, const std::string& stream, const std::string& what,
         int mode) {
    const std::vector<Sample> in = orvo_bench::named_stream(stream, root);
    if (what == "pipeline") {
        TrackerState s = orvo_bench::warm_record(in, mode);
        orvo_ratio_pass_pipeline(s, in);
    } else if (what == "floor") {
        const orvo_bench::LibmLog log = orvo_bench::read_log(log_path(dir, stream, mode));
        orvo_ratio_pass_floor(log);
    } else if (what == "madgwick") {
        orvo_bench::Madgwick f;
        orvo_ratio_pass_madgwick(f, in);
    } else {
        std::fprintf(stderr, "orvo_ratio: --once takes pipeline, floor or madgwick\n");
        return 2;
    }
    std::printf("%zu\n", in.size());
    return 0;
}

}  // namespace

#if ORVO_RATIO_KERNELS
#define ORVO_RATIO_NAME "orvo_ratio_kernels"
#else
#define ORVO_RATIO_NAME "orvo_ratio"
#endif
const char kUsage[] = "usage: " ORVO_RATIO_NAME
                      " <source root> <log dir> [rounds]\n"
                      "       " ORVO_RATIO_NAME
                      " <source root> <log dir> --once <stream> <pipeline|floor|madgwick> <mode>\n"
                      "The pipeline's ns per sample against its floor (the math-library calls of\n"
                      "the same pass, logged by orvo_libm_log into <log dir>) and against the\n"
                      "bench's Madgwick update, on the shipped recording and the synthetic head\n"
                      "motion; --once runs one pass of one of them (for callgrind).\n"
                      "  --help, --version\n"
                      "Exit codes: 0 done, 1 a run failed, 2 a bad argument.\n";

int main(int argc, char** argv) {
    orvo_bench::answer_options(argc, argv, ORVO_RATIO_NAME, kUsage, {"--once"});
    if (argc < 3) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    try {
        if (argc == 7 && std::strcmp(argv[3], "--once") == 0)
            return once(argv[1], argv[2], argv[4], argv[5], std::atoi(argv[6]));
        const int rounds = argc > 3 ? std::atoi(argv[3]) : 21;
        if (rounds < 1) {
            std::fprintf(stderr, "orvo_ratio: rounds must be at least 1\n");
            return 2;
        }
        for (const char* stream : {"recording", "synthetic"}) report_stream(stream, argv[1], argv[2], rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvo_ratio: %s\n", e.what());
        return 1;
    }
    return 0;
}
