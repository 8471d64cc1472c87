// The options every bench program answers: --help prints its usage and
// exits 0, --version the project version and exits 0, and an option it
// does not take gets the usage on standard error and exit code 2.
#ifndef ORVO_BENCH_OPTIONS_H
#define ORVO_BENCH_OPTIONS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "orvomath.h"

namespace orvo_bench {

// Handles --help and --version wherever they stand among the arguments and
// refuses any other argument starting with '-' unless it is one of `taken`
// (the program's own options; one ending in '_', such as "--benchmark_", a
// prefix).
inline void answer_options(int argc, char** argv, const char* name, const char* usage,
                           std::initializer_list<const char*> taken = {}) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::printf("%s", usage);
            std::exit(0);
        }
        if (std::strcmp(a, "--version") == 0) {
            std::printf("%s %s\n", name, ORVOMATH_VERSION);
            std::exit(0);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-') continue;
        bool ok = false;
        for (const char* t : taken) {
            const std::size_t n = std::strlen(t);
            ok = ok || (n > 0 && t[n - 1] == '_' ? std::strncmp(a, t, n) == 0 : std::strcmp(a, t) == 0);
        }
        if (!ok) {
            std::fprintf(stderr, "%s: unknown option %s\n%s", name, a, usage);
            std::exit(2);
        }
    }
}

}  // namespace orvo_bench

#endif
