// orvoahrs_speed: orvoahrs_update's cost against the estimator as it was at
// 18290bc (built from that commit's sources with the same flags, its symbols
// prefixed b18290bc_), beside the exact pipeline (All_Calc_Orvo, mode 1023,
// calc_options 15) and the bench's Madgwick MARG update, all in one process.
//
//   orvoahrs_speed <source root> [rounds] [--trial NAME]
//       Streams: the shipped recording (data/sensor_data.csv) and a trial of
//       data/broad (default 15_undisturbed_fast_translation_A), one sample
//       per row, dt from the time column, axes turned 1, -1, -1, gyroscope
//       in deg/s, default parameters. Each round times one pass of every
//       estimator on every stream, 9-axis and 6-axis, the two builds of
//       orvoahrs back to back (their order alternating between rounds); it
//       prints the medians, the median over the rounds of each round's ratio
//       of the two builds and whether that ratio meets the target (at most
//       0.55 in both axes on both streams).
//   orvoahrs_speed <source root> --once <current|18290bc> <recording|trial> <9|6> [--trial NAME]
//       One pass of one build, for counting instructions under callgrind
//       (--toggle-collect='*ahrs_pass_run'); prints the stream's sample count.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ahrs_pass.h"
#include "bench_options.h"
#include "madgwick.h"
#include "streams.h"

extern "C" {
#if ORVO_SPEED_BASELINE
// Declares the baseline's pass functions under their own prefix, so both builds can be linked into
// one program without clashing names. kBaseline takes its four pointers from here.
AHRS_PASS_DECLARE(b18290bc_)
#endif
}

namespace {

constexpr double kTarget = 0.55;  // the current build's time over 18290bc's, at most
constexpr int kPipelineMode = 1023;
const char kDefaultTrial[] = "15_undisturbed_fast_translation_A";

const char kUsage[] =
    "usage: orvoahrs_speed <source root> [rounds] [--trial NAME]\n"
    "       orvoahrs_speed <source root> --once <current|18290bc> <recording|trial> <9|6> [--trial NAME]\n"
    "orvoahrs_update per sample against the estimator as it was at 18290bc (same\n"
    "flags, one process), beside the exact pipeline and a Madgwick MARG update, on\n"
    "the shipped recording and a trial of data/broad (default 15_undisturbed_fast_translation_A);\n"
    "median of the per-round ratios, and whether it is at most 0.55.\n"
    "--once: one pass of one build for callgrind (--toggle-collect='*ahrs_pass_run').\n";

// The Madgwick loop stores its result here. A write to a volatile must be carried out, so the
// optimiser can't drop the loop whose time is being measured.
volatile double sink;

// One log in the form the pass functions read: n samples laid end to end in rows, and the mean
// sample period that timed_pass hands to init.
struct Stream {
    std::string name;
    // load writes ten values per sample: dt, then x, y, z of the gyroscope, accelerometer and
    // magnetometer. The layout and n have to stay in step, since run gets only the pointer and the
    // count.
    std::vector<double> rows;  // AHRS_PASS_ROW values a sample
    long n = 0;
    double period_s = 0.0;
};

std::string read_text(const std::string& path) {
    std::string text;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
        FILE* f = popen(("gzip -dc -- '" + path + "'").c_str(), "r");
        if (!f) throw std::runtime_error("cannot run gzip");
        char buf[65536];
        std::size_t k;
        while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, k);
        // popen succeeds once the shell starts, even if gzip then fails. A missing or damaged
        // archive therefore shows only in this exit status, and the text read so far is dropped.
        if (pclose(f) != 0) throw std::runtime_error("cannot read " + path);
        return text;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A log of rows "t,gx,gy,gz,ax,ay,az,mx,my,mz" (a header line first).
Stream load(const std::string& name, const std::string& path) {
    std::istringstream in(read_text(path));
    std::string line;
    std::getline(in, line);
    Stream s;
    s.name = name;
    const double signs[3] = {1.0, -1.0, -1.0};
    double t0 = 0.0, prev = 0.0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        double v[10];
        const char* p = line.c_str();
        for (int k = 0; k < 10; ++k) {
            char* end;
            v[k] = std::strtod(p, &end);
            // strtod leaves end at p when it finds no number, which catches an empty field as well
            // as a row with fewer than ten columns; columns after the tenth are ignored. The
            // reported number counts the header as row 1, so the first sample is row 2; empty
            // lines are not counted.
            if (end == p) throw std::runtime_error(path + ": malformed row " + std::to_string(s.n + 2));
            p = *end == ',' ? end + 1 : end;
        }
        if (s.n == 0) t0 = v[0];
        s.rows.push_back(s.n == 0 ? 0.0 : v[0] - prev);  // 0 on the first row: the fixed period
        // (k - 1) % 3 is the axis within each sensor's triple, so y and z of all three sensors
        // change sign (k = 2, 3, 5, 6, 8, 9) and x keeps its own.
        for (int k = 1; k < 10; ++k) s.rows.push_back(v[k] * signs[(k - 1) % 3]);
        prev = v[0];
        ++s.n;
    }
    // The mean period below divides by n - 1, so a single row would give 0 / 0.
    if (s.n < 2) throw std::runtime_error(path + ": too few rows");
    // n samples span n - 1 intervals: times 5.00, 5.01 and 5.02 give 0.02 / 2 = 0.01 s.
    s.period_s = (prev - t0) / static_cast<double>(s.n - 1);
    return s;
}

// The entry points of one build as function pointers, so both builds go through the same timing
// code and pay the same indirect call. size gives the bytes the caller must provide for the opaque
// state, and init returns 0 on success.
struct Build {
    const char* name;
    size_t (*size)();
    int (*init)(void*, double);
    void (*run)(void*, const double*, long, int);
    void (*quaternion)(const void*, double*);
};

const Build kCurrent{"current", ahrs_pass_state_size, ahrs_pass_init, ahrs_pass_run, ahrs_pass_quaternion};
#if ORVO_SPEED_BASELINE
const Build kBaseline{"18290bc", b18290bc_ahrs_pass_state_size, b18290bc_ahrs_pass_init, b18290bc_ahrs_pass_run,
                      b18290bc_ahrs_pass_quaternion};
#endif

// Seconds of one pass from the start state; the attitude at its end in q.
double timed_pass(const Build& b, std::vector<unsigned char>& state, const Stream& s, int nine, double q[4]) {
    // Initialising on every call makes each pass start from the same state, whatever the buffer
    // held before. It happens before the clock starts, and the quaternion is read after it stops,
    // so only run is timed. The buffer must hold at least b.size() bytes.
    if (b.init(state.data(), s.period_s) != 0) throw std::runtime_error("orvoahrs_init refused the defaults");
    const auto t0 = std::chrono::steady_clock::now();
    b.run(state.data(), s.rows.data(), s.n, nine);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    b.quaternion(state.data(), q);
    return t;
}

// Takes a copy because it sorts. The input must not be empty; main ensures that by requiring at
// least one round. {4, 1, 3} gives 3, and {1, 2, 3, 10} gives the mean of the middle two, 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

template <typename F>
double seconds(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Handles --once. a points at the build, stream and axes arguments, whose number main has already
// checked; only their spelling is checked here. Just the chosen stream is loaded, and the measured
// time is discarded because the instruction count comes from outside.
int once(const std::string& root, const std::string& trial, char** a) {
    const std::string build = a[0], which = a[1], axes = a[2];
    if ((build != "current" && build != "18290bc") || (which != "recording" && which != "trial") ||
        (axes != "9" && axes != "6")) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const Build* b = &kCurrent;
    if (build == "18290bc") {
#if ORVO_SPEED_BASELINE
        b = &kBaseline;
#else
        std::fprintf(stderr, "orvoahrs_speed: built without 18290bc (no git history at configure time)\n");
        return 1;
#endif
    }
    const Stream s = which == "recording" ? load("recording", root + "/data/sensor_data.csv")
                                          : load(trial, root + "/data/broad/" + trial + ".csv.gz");
    // Sized by the chosen build, since the two builds' states need not be equally large.
    std::vector<unsigned char> state(b->size());
    double q[4];
    timed_pass(*b, state, s, axes == "9", q);
    std::printf("%ld\n", s.n);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    orvo_bench::answer_options(argc, argv, "orvoahrs_speed", kUsage, {"--once", "--trial"});
    std::vector<char*> pos;
    std::string trial = kDefaultTrial;
    // Number of positional arguments seen before --once, or -1 without it. It must be 1, meaning
    // that only the source root came first: "root --once current trial 9" gives 1 and four
    // positionals. --trial and its value never enter pos, so they may stand anywhere.
    int once_at = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trial") == 0 && i + 1 < argc) {
            trial = argv[++i];
        } else if (std::strcmp(argv[i], "--once") == 0) {
            once_at = static_cast<int>(pos.size());
        } else {
            pos.push_back(argv[i]);
        }
    }
    try {
        if (pos.empty()) throw std::invalid_argument("no source root");
        const std::string root = pos[0];
        if (once_at >= 0) {
            if (once_at != 1 || pos.size() != 4) throw std::invalid_argument("--once takes three arguments");
            return once(root, trial, pos.data() + 1);
        }
        if (pos.size() > 2) throw std::invalid_argument("too many arguments");
        // atoi returns 0 for text that is not a number, which the next check refuses. With the
        // default of 21, an odd count, each median is a value actually measured in one round.
        const int rounds = pos.size() == 2 ? std::atoi(pos[1]) : 21;
        if (rounds < 1) throw std::invalid_argument("rounds must be at least 1");

        const Stream streams[2] = {load("recording", root + "/data/sensor_data.csv"),
                                   load(trial, root + "/data/broad/" + trial + ".csv.gz")};
        const std::vector<orvo_bench::Sample> exact_in = orvo_bench::named_stream("recording", root);
        // The exact pipeline is timed from a record that has already seen the stream once, whereas
        // the orvoahrs passes start from init.
        const TrackerState warm = orvo_bench::warm_record(exact_in, kPipelineMode);
        const double exact_n = static_cast<double>(exact_in.size());

        struct Row {
            // Points into streams, which must outlive the rows. The vectors gain one entry per
            // round, while the quaternions are overwritten each time and end up holding the last
            // round's final attitudes.
            const Stream* s;
            int nine;
            std::vector<double> cur, base, ratio;
            double q_cur[4], q_base[4];
        };
        // Filled in the order recording 9-axis, recording 6-axis, trial 9-axis, trial 6-axis. The
        // closing comparison relies on rows[0] being the recording in 9-axis.
        std::vector<Row> rows;
        for (const Stream& s : streams)
            for (int nine : {1, 0}) rows.push_back({&s, nine, {}, {}, {}, {}, {}});
        std::vector<unsigned char> cur_state(kCurrent.size());
#if ORVO_SPEED_BASELINE
        std::vector<unsigned char> base_state(kBaseline.size());
#endif
        std::vector<double> exact_ns, madgwick_ns;
        for (int r = 0; r < rounds; ++r) {
            for (Row& w : rows) {
                const double n = static_cast<double>(w.s->n);
#if ORVO_SPEED_BASELINE
                double tc, tb;
                // Whichever build runs second finds the stream already in the cache. Swapping the
                // order on odd rounds spreads that advantage over both.
                if (r % 2) {
                    tc = timed_pass(kCurrent, cur_state, *w.s, w.nine, w.q_cur);
                    tb = timed_pass(kBaseline, base_state, *w.s, w.nine, w.q_base);
                } else {
                    tb = timed_pass(kBaseline, base_state, *w.s, w.nine, w.q_base);
                    tc = timed_pass(kCurrent, cur_state, *w.s, w.nine, w.q_cur);
                }
                w.base.push_back(tb * 1e9 / n);
                // Both times come from the same round, so a slow change in machine speed affects
                // them alike and largely cancels: 80 ns against 160 ns and 100 ns against 200 ns
                // both give 0.5.
                w.ratio.push_back(tc / tb);
#else
                const double tc = timed_pass(kCurrent, cur_state, *w.s, w.nine, w.q_cur);
#endif
                w.cur.push_back(tc * 1e9 / n);
            }
            // run_pass modifies the record, so each round works on a fresh copy, made before the
            // clock starts.
            TrackerState ts = warm;
            exact_ns.push_back(seconds([&] { orvo_bench::run_pass(ts, exact_in); }) * 1e9 / exact_n);
            orvo_bench::Madgwick f;
            madgwick_ns.push_back(
                seconds([&] {
                    // The samples carry increments over 10 ms, so multiplying by 100 restores the
                    // rate per second: 0.002 becomes 0.2. The accelerometer is negated on all
                    // three axes, the magnetometer is not.
                    for (const orvo_bench::Sample& x : exact_in)
                        orvo_bench::madgwick_marg(f, float(x.gyro_incr[0] * 100), float(x.gyro_incr[1] * 100),
                                                  float(x.gyro_incr[2] * 100), float(-x.acc[0]), float(-x.acc[1]),
                                                  float(-x.acc[2]), float(x.mag[0]), float(x.mag[1]), float(x.mag[2]));
                    sink = f.q0;
                }) *
                1e9 / exact_n);
        }

        std::printf("orvoahrs_update, ns per sample, %d rounds (median; ratio: median of the per-round ratios)\n",
                    rounds);
        std::printf("%-36s %5s %8s %10s %10s %10s %8s\n", "stream", "axes", "samples", "18290bc", "current", "ratio",
                    "target");
        bool met = true;
        for (const Row& w : rows) {
            const double cur = median(w.cur);
#if ORVO_SPEED_BASELINE
            // This need not equal the quotient of the two printed medians. Current times 50, 60,
            // 100 against 100, 100, 200 have medians 60 and 100, yet the ratios 0.5, 0.6, 0.5 have
            // median 0.5.
            const double ratio = median(w.ratio);
            met = met && ratio <= kTarget;
            std::printf("%-36s %5d %8ld %10.1f %10.1f %10.3f %8s\n", w.s->name.c_str(), w.nine ? 9 : 6, w.s->n,
                        median(w.base), cur, ratio, ratio <= kTarget ? "met" : "missed");
#else
            std::printf("%-36s %5d %8ld %10s %10.1f %10s %8s\n", w.s->name.c_str(), w.nine ? 9 : 6, w.s->n, "-", cur,
                        "-", "-");
#endif
        }
        const double exact = median(exact_ns), madgwick = median(madgwick_ns);
        const double ours = median(rows[0].cur);
        std::printf(
            "\nOn the recording (%zu samples, 100 Hz): exact pipeline (mode %d, options 15) %.1f ns, "
            "Madgwick MARG (float) %.1f ns;\norvoahrs 9-axis is %.2fx the pipeline and %.2fx Madgwick.\n",
            exact_in.size(), kPipelineMode, exact, madgwick, ours / exact, ours / madgwick);
#if ORVO_SPEED_BASELINE
        double drift = 0.0;
        for (const Row& w : rows) {
            // the angle between them, from the chord (accurate for small angles)
            double d = 0.0, s = 0.0;
            // q and -q are the same attitude, so both the difference and the sum are measured and
            // the smaller taken. Unit quaternions of attitudes an angle A apart have the chord 2
            // sin(A / 4), hence 4 asin(chord / 2). For 90 degrees the chord is 0.765, its half
            // 0.383, the arcsine 22.5 degrees, and four times that 90. The inner min keeps
            // rounding from pushing asin out of its domain.
            for (int i = 0; i < 4; ++i) {
                d += (w.q_cur[i] - w.q_base[i]) * (w.q_cur[i] - w.q_base[i]);
                s += (w.q_cur[i] + w.q_base[i]) * (w.q_cur[i] + w.q_base[i]);
            }
            const double chord = std::sqrt(std::min(d, s));
            drift = std::max(drift, 4.0 * std::asin(std::min(1.0, 0.5 * chord)) * 180.0 / 3.14159265358979323846);
        }
        std::printf("Final attitudes of the two builds differ by at most %.3g deg.\n", drift);
        std::printf("Target (each ratio at most %.2f): %s\n", kTarget, met ? "met" : "missed");
#else
        std::printf("18290bc was not built (no git history at configure time): the target is not judged.\n");
#endif
        // A missed target is only printed; the exit status still says success.
        return 0;
    } catch (const std::invalid_argument& e) {
        // Wrong arguments give the usage text and status 2, other failures status 1. This handler
        // must come first, because invalid_argument also derives from std::exception.
        std::fprintf(stderr, "orvoahrs_speed: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvoahrs_speed: %s\n", e.what());
        return 1;
    }
}
