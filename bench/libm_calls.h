// The math-library calls one pass of the pipeline makes, with their
// arguments, as orvo_libm_log records them; replayed alone they give the
// floor that no bit-exact pipeline can go below.
#ifndef ORVO_BENCH_LIBM_CALLS_H
#define ORVO_BENCH_LIBM_CALLS_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvo_bench {

enum class LibmFn : uint8_t { sincos, cos, tan, atan, atan2, sqrt, fmod };

struct LibmCall {
    LibmFn fn;
    double x, y;  // y: atan2's second and fmod's second argument
};

struct LibmLog {
    int samples = 0;
    std::vector<LibmCall> calls;
};

// File format: "orvo-libm-log 1", the sample count, then one line per
// call: function number and the arguments' bits in hexadecimal.
void write_log(const std::string& path, const LibmLog& log);
LibmLog read_log(const std::string& path);  // throws std::runtime_error

// Makes every call of the log, in its order; returns a sum of the results
// so that none can be left out.
double replay_calls(const LibmLog& log);

}  // namespace orvo_bench

#endif
