// orvo_libm_log <recording|synthetic> <mode> <source root> <log file>
// Records the math-library calls of one warm pass of the stream through the
// library (its static form, with the result caches turned off, so that every
// call the stages prescribe is made): this program defines the functions the
// library calls (taking precedence over the math library's), notes each call
// with its arguments and hands it on to the math library's own function.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench_options.h"
#include "libm_calls.h"
#include "memo.h"
#include "streams.h"

namespace {

orvo_bench::LibmLog* recording = nullptr;

template <typename F>
F next_symbol(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "orvo_libm_log: no %s in the math library\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

void note(orvo_bench::LibmFn fn, double x, double y = 0) {
    if (recording) recording->calls.push_back({fn, x, y});
}

}  // namespace

extern "C" {

void sincos(double x, double* s, double* c) {
    static const auto f = next_symbol<void (*)(double, double*, double*)>("sincos");
    note(orvo_bench::LibmFn::sincos, x);
    f(x, s, c);
}

#define ORVO_LOGGED_1(name)                                           \
    double name(double x) {                                           \
        static const auto f = next_symbol<double (*)(double)>(#name); \
        note(orvo_bench::LibmFn::name, x);                            \
        return f(x);                                                  \
    }
#define ORVO_LOGGED_2(name)                                                   \
    double name(double x, double y) {                                         \
        static const auto f = next_symbol<double (*)(double, double)>(#name); \
        note(orvo_bench::LibmFn::name, x, y);                                 \
        return f(x, y);                                                       \
    }
ORVO_LOGGED_1(cos)
ORVO_LOGGED_1(tan)
ORVO_LOGGED_1(atan)
ORVO_LOGGED_1(sqrt)
ORVO_LOGGED_2(atan2)
ORVO_LOGGED_2(fmod)
}

const char kUsage[] =
    "usage: orvo_libm_log <recording|synthetic> <mode> <source root> <log file>\n"
    "Logs the math-library calls of one pass of the stream through the pipeline\n"
    "(result caches off) into <log file>, for orvo_ratio.\n"
    "  --help, --version\n"
    "Exit codes: 0 done, 1 a run failed, 2 a bad argument.\n";

int main(int argc, char** argv) {
    orvo_bench::answer_options(argc, argv, "orvo_libm_log", kUsage);
    if (argc != 5) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    try {
        const std::vector<orvo_bench::Sample> stream = orvo_bench::named_stream(argv[1], argv[3]);
        TrackerState s = orvo_bench::warm_record(stream, std::atoi(argv[2]));
        orvo::turn_memos_off(true);
        orvo_bench::LibmLog log;
        log.samples = static_cast<int>(stream.size());
        recording = &log;
        orvo_bench::run_pass(s, stream);
        recording = nullptr;
        if (log.calls.empty()) {
            std::fprintf(stderr,
                         "orvo_libm_log: no call reached this program; does the library call the math library?\n");
            return 1;
        }
        orvo_bench::write_log(argv[4], log);
        std::printf("%s mode %s: %zu calls in %d samples (%.1f per sample)\n", argv[1], argv[2], log.calls.size(),
                    log.samples, double(log.calls.size()) / log.samples);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvo_libm_log: %s\n", e.what());
        return 1;
    }
    return 0;
}
