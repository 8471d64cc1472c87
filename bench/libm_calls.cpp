/*
 * Saves a list of math-library calls as text, loads it back and makes the same calls again.
 * Arguments pass through the file as 64-bit patterns in hexadecimal, so the replay gets exactly
 * the doubles that were logged, with no rounding through decimal text. The writer and the reader
 * must agree on the header and on the numeric values of LibmFn.
 */
#include "libm_calls.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// sincos is an extension and not part of standard C++, so it is declared here with C linkage.
extern "C" void sincos(double, double*, double*);

namespace orvo_bench {

namespace {

uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(unsigned long long b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

}  // namespace

void write_log(const std::string& path, const LibmLog& log) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fprintf(f, "orvo-libm-log 1\n%d\n", log.samples);
    for (const LibmCall& c : log.calls)
        std::fprintf(f, "%d %016llx %016llx\n", static_cast<int>(c.fn), static_cast<unsigned long long>(bits(c.x)),
                     static_cast<unsigned long long>(bits(c.y)));
    // Output is buffered, so a failed write may only show when fclose flushes it.
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

LibmLog read_log(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) throw std::runtime_error("cannot read " + path + " (run orvo_libm_log first)");
    LibmLog log;
    int version = 0;
    // Both header numbers must parse and the version must be 1. The file is closed before the
    // throw because a FILE* has no destructor.
    if (std::fscanf(f, "orvo-libm-log %d %d", &version, &log.samples) != 2 || version != 1) {
        std::fclose(f);
        throw std::runtime_error(path + ": not a call log");
    }
    int fn;
    unsigned long long x, y;
    while (std::fscanf(f, "%d %llx %llx", &fn, &x, &y) == 3)
        log.calls.push_back({static_cast<LibmFn>(fn), from_bits(x), from_bits(y)});
    std::fclose(f);
    return log;
}

double replay_calls(const LibmLog& log) {
    double sum = 0;
    for (const LibmCall& c : log.calls) {
        switch (c.fn) {
        case LibmFn::sincos: {
            double s, k;
            sincos(c.x, &s, &k);
            // Uses both results, so neither half of the call is wasted work.
            sum += s + k;
            break;
        }
        case LibmFn::cos:
            sum += std::cos(c.x);
            break;
        case LibmFn::tan:
            sum += std::tan(c.x);
            break;
        case LibmFn::atan:
            sum += std::atan(c.x);
            break;
        case LibmFn::atan2:
            sum += std::atan2(c.x, c.y);
            break;
        case LibmFn::sqrt:
            sum += std::sqrt(c.x);
            break;
        case LibmFn::fmod:
            sum += std::fmod(c.x, c.y);
            break;
        }
    }
    return sum;
}

}  // namespace orvo_bench
