// Fixed workload for instruction counting under callgrind:
//   orvo_count <mode|marg|imu> [samples]
// warms a record up on one pass of the motion stream, zeroes the counters,
// then runs `samples` further samples (default 2500). Use with
// --toggle-collect=<function> to count one function per sample.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif
#endif
#ifndef CALLGRIND_ZERO_STATS
#define CALLGRIND_ZERO_STATS
#endif

#include "bench_options.h"
#include "head_motion.h"
#include "madgwick.h"
#include "orvomath.h"

const char kUsage[] =
    "usage: orvo_count <222|223|511|1023|marg|imu> [samples]\n"
    "A fixed workload for callgrind: one warm-up pass of the head motion in the\n"
    "given mode (or the bench's Madgwick filter), the counters zeroed, then\n"
    "`samples` more (default 2500).\n"
    "  --help, --version\n"
    "Exit codes: 0 done, 2 a bad argument.\n";

int main(int argc, char** argv) {
    orvo_bench::answer_options(argc, argv, "orvo_count", kUsage);
    if (argc < 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const int samples = argc > 2 ? std::atoi(argv[2]) : 2500;
    // Warm-up and counted samples come from one continuous stream, so the motion does not jump
    // where counting starts. By default that is 5000 samples, of which 2500 to 4999 are counted.
    const std::vector<orvo_bench::Sample> in = orvo_bench::head_motion(2500 + samples);
    const bool marg = std::strcmp(argv[1], "marg") == 0;
    const bool imu = std::strcmp(argv[1], "imu") == 0;
    if (marg || imu) {
        orvo_bench::Madgwick f;
        for (size_t i = 0; i < in.size(); ++i) {
            // Zeroing comes before sample 2500 is processed, so exactly the requested number of
            // updates is counted. Without the callgrind header the macro is empty and the workload
            // runs unchanged.
            if (i == 2500) CALLGRIND_ZERO_STATS;
            const orvo_bench::Sample& s = in[i];
            // Radians per sample to rad/s. This conversion falls within the counted span too,
            // unless collection is toggled on the filter function alone.
            const float g[3] = {float(s.gyro_incr[0] * 125), float(s.gyro_incr[1] * 125), float(s.gyro_incr[2] * 125)};
            if (marg) {
                // The stream reads -1 g on z when level, while the filter expects the vector to
                // point up, hence the negation.
                orvo_bench::madgwick_marg(f, g[0], g[1], g[2], float(-s.acc[0]), float(-s.acc[1]), float(-s.acc[2]),
                                          float(s.mag[0]), float(s.mag[1]), float(s.mag[2]));
            } else {
                orvo_bench::madgwick_imu(f, g[0], g[1], g[2], float(-s.acc[0]), float(-s.acc[1]), float(-s.acc[2]));
            }
        }
        std::printf("%g %g %g %g\n", f.q0, f.q1, f.q2, f.q3);
        return 0;
    }
    std::unique_ptr<TrackerState> s(new TrackerState);
    // Any first argument other than marg or imu is taken as a mode number.
    orvo_bench::init_record(*s, std::atoi(argv[1]), ORVO_OPT_ALL);
    for (size_t i = 0; i < in.size(); ++i) {
        if (i == 2500) CALLGRIND_ZERO_STATS;
        orvo_bench::feed(*s, in[i]);
        All_Calc_Orvo(s.get());
    }
    // Printing the result keeps the work observable, and 17 significant digits identify a double
    // exactly, so two runs can be compared.
    std::printf("%.17g %.17g %.17g\n", s->orient_roll, s->orient_pitch, s->orient_yaw);
    return 0;
}
