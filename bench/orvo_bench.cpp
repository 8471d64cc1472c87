// Per-sample cost of the pipeline and of each stage, on a synthetic moving
// head, beside a single-precision gradient-descent AHRS update. After the
// usual benchmark output a summary table of ns/sample and samples/s follows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_options.h"
#include "head_motion.h"
#include "madgwick.h"
#include "orvomath.h"

namespace {

using orvo_bench::Sample;

constexpr int kModes[] = {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023};
constexpr uint32_t kOptions = ORVO_OPT_ALL;
constexpr int kStreamLength = 2500 * 4;  // four passes of the 20 s motion script

// Built on the first call and shared from then on, so every stage reads the same samples and
// run_stage's warm-up has generated them before timing starts.
const std::vector<Sample>& stream() {
    static const std::vector<Sample> s = orvo_bench::head_motion(kStreamLength);
    return s;
}

struct FloatSample {
    float g[3], a[3], m[3];
};

const std::vector<FloatSample>& float_stream() {
    static const std::vector<FloatSample> f = [] {
        std::vector<FloatSample> out;
        for (const Sample& s : stream()) {
            FloatSample x;
            for (int i = 0; i < 3; ++i) {
                // Increments are radians per sample; times 125 samples a second gives the rad/s
                // the filter takes.
                x.g[i] = static_cast<float>(s.gyro_incr[i] * 125.0);
                x.a[i] = static_cast<float>(-s.acc[i]);  // the filter expects "up" at rest
                x.m[i] = static_cast<float>(s.mag[i]);
            }
            out.push_back(x);
        }
        return out;
    }();
    return f;
}

// A record that has seen one pass of the stream, so histories, counters and
// windows are in a realistic state.
std::unique_ptr<TrackerState> warm_record(int mode) {
    std::unique_ptr<TrackerState> s(new TrackerState);
    // Must come before the first feed: it clears the whole record and then sets the configuration.
    orvo_bench::init_record(*s, mode, kOptions);
    for (const Sample& in : stream()) {
        orvo_bench::feed(*s, in);
        All_Calc_Orvo(s.get());
    }
    return s;
}

using StageFn = void (*)(TrackerState*);

void locate_void(TrackerState* p) { Locate_Calc(p); }
// Besides fitting the StageFn signature, this function's address is what Finalize compares to pick
// the whole-pipeline row label.
void all_void(TrackerState* p) { All_Calc_Orvo(p); }

struct Stage {
    const char* name;
    StageFn fn;
};

// The names serve twice: main registers each run as name/mode, and Finalize rebuilds the same
// string to find its result.
const Stage kStages[] = {
    {"All_Calc_Orvo", all_void},  {"Gyro_Calc", Gyro_Calc},   {"Acc_Calc", Acc_Calc},
    {"Mag_Calc", Mag_Calc},       {"Mz_Calc", Mz_Calc},       {"Comp_Calc", Comp_Calc},
    {"Handle_Calc", Handle_Calc}, {"Euler_Conv", Euler_Conv}, {"Locate_Calc", locate_void},
};

// Writes each sample's inputs and calls one export, sample after sample.
void run_stage(benchmark::State& state, StageFn fn, int mode) {
    // The warm-up stays outside the timed loop. The record then carries over from one iteration to
    // the next. When a single stage runs, nothing refreshes what the other stages left during the
    // warm-up; only the sample inputs change. The timed part includes the copying done by feed.
    std::unique_ptr<TrackerState> s = warm_record(mode);
    const std::vector<Sample>& in = stream();
    size_t i = 0;
    for (auto _ : state) {
        orvo_bench::feed(*s, in[i]);
        fn(s.get());
        // Makes the compiler assume that memory is read here, so stores into the record cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
        // After sample 9999 the stream starts again at 0. The script's moves add up to zero on
        // each axis, so the pose there is close to the starting one.
        if (++i == in.size()) i = 0;
    }
    // One iteration is one sample; this call produces the items_per_second counter that ReportRuns
    // looks up.
    state.SetItemsProcessed(state.iterations());
}

void run_madgwick(benchmark::State& state, bool marg) {
    const std::vector<FloatSample>& in = float_stream();
    // Starts level with the default gain and period, without a warm-up pass; its state carries
    // through all iterations.
    orvo_bench::Madgwick f;
    size_t i = 0;
    for (auto _ : state) {
        const FloatSample& x = in[i];
        if (marg) {
            orvo_bench::madgwick_marg(f, x.g[0], x.g[1], x.g[2], x.a[0], x.a[1], x.a[2], x.m[0], x.m[1], x.m[2]);
        } else {
            orvo_bench::madgwick_imu(f, x.g[0], x.g[1], x.g[2], x.a[0], x.a[1], x.a[2]);
        }
        benchmark::DoNotOptimize(f);
        if (++i == in.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// The yardstick must be a working filter: from 40 degrees of roll and
// 30 of pitch, fed a level device at rest, it must come back to level.
bool madgwick_converges() {
    orvo_bench::Madgwick f;
    const float r = 0.35f, p = 0.26f;  // half angles
    // The product of a pitch and a roll rotation with no yaw: 0.35 rad is half of about 40
    // degrees, 0.26 half of about 30.
    f.q0 = std::cos(r) * std::cos(p);
    f.q1 = std::sin(r) * std::cos(p);
    f.q2 = std::cos(r) * std::sin(p);
    f.q3 = -std::sin(r) * std::sin(p);
    f.beta = 0.5f;
    // 5000 steps of 1/125 s are 40 s of rest. The field is 500 units inclined by 60 degrees: 250
    // horizontal and about 433 vertical.
    for (int i = 0; i < 5000; ++i) madgwick_marg(f, 0, 0, 0, 0, 0, 1, 250, 0, 433);
    // For a unit quaternion this is the cosine of the tilt, so the test below allows under 0.01
    // rad, about 0.6 degrees. Tilt says nothing about heading, hence the separate yaw check.
    const float up_z = f.q0 * f.q0 - f.q1 * f.q1 - f.q2 * f.q2 + f.q3 * f.q3;  // earth z in body z
    const float yaw = std::atan2(2 * (f.q0 * f.q3 + f.q1 * f.q2), 1 - 2 * (f.q2 * f.q2 + f.q3 * f.q3));
    return up_z > std::cos(0.01f) && std::fabs(yaw) < 0.01f;
}

// Console output as usual, plus a table of the medians (or single runs).
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool single = r.run_type == Run::RT_Iteration;
            // Of the aggregates only the median is kept; mean, deviation and the like are passed
            // over.
            if (!single && r.aggregate_name != "median") continue;
            const std::string name = r.run_name.function_name;
            // A median is final for its name, while single runs overwrite each other until one
            // arrives. Repetitions of 10, 14 and 11 ns leave 11 from the last run, then the
            // median, 11, replaces it.
            if (single && results_.count(name) && has_median_.count(name)) continue;
            if (!single) has_median_[name] = true;
            Figure& f = results_[name];
            // The time comes in the run's own unit, which is nanoseconds because main registers
            // every benchmark with kNanosecond.
            f.ns = r.GetAdjustedRealTime();
            auto it = r.counters.find("items_per_second");
            f.per_second = it != r.counters.end() ? double(it->second) : 1e9 / f.ns;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nPer-sample cost (real time, median of the repetitions)\n\n");
        std::printf("%-26s", "ns/sample");
        for (int m : kModes) std::printf("%10d", m);
        std::printf("\n");
        for (const Stage& st : kStages) {
            // The temporary string lives until printf returns, so its c_str() stays valid for the
            // call.
            std::printf("%-26s",
                        st.fn == all_void ? "All_Calc_Orvo (options 15)" : (std::string(st.name) + " alone").c_str());
            for (int m : kModes) print_cell(std::string(st.name) + "/" + std::to_string(m), false);
            std::printf("\n");
        }
        std::printf("\n%-26s", "samples/s (millions)");
        for (int m : kModes) std::printf("%10d", m);
        std::printf("\n%-26s", "All_Calc_Orvo (options 15)");
        for (int m : kModes) print_cell("All_Calc_Orvo/" + std::to_string(m), true);
        std::printf("\n\nYardstick: single-precision gradient-descent AHRS update\n");
        for (const char* y : {"Madgwick_MARG", "Madgwick_IMU"}) {
            auto it = results_.find(y);
            // A --benchmark_filter may have left a yardstick out; its line is then omitted.
            if (it == results_.end()) continue;
            std::printf("%-26s%10.1f ns/sample %10.2f M samples/s\n", y, it->second.ns, it->second.per_second / 1e6);
        }
        auto all = results_.find("All_Calc_Orvo/1023");
        auto marg = results_.find("Madgwick_MARG");
        // The ratio needs both runs; above 1 the pipeline costs more per sample than the filter.
        if (all != results_.end() && marg != results_.end()) {
            std::printf("\nAll_Calc_Orvo mode 1023 / Madgwick MARG: %.2fx\n", all->second.ns / marg->second.ns);
        }
    }

private:
    struct Figure {
        double ns = 0, per_second = 0;
    };
    void print_cell(const std::string& name, bool rate) {
        auto it = results_.find(name);
        // A run that was filtered out or ended in an error has no entry and shows as a dash, which
        // keeps the columns aligned.
        if (it == results_.end()) {
            std::printf("%10s", "-");
        } else if (rate) {
            std::printf("%10.2f", it->second.per_second / 1e6);
        } else {
            std::printf("%10.1f", it->second.ns);
        }
    }
    std::map<std::string, Figure> results_;
    std::map<std::string, bool> has_median_;
};

}  // namespace

const char kUsage[] =
    "usage: orvo_bench [--benchmark_...]...\n"
    "Each stage and the whole pipeline per mode, and the bench's Madgwick filter,\n"
    "in ns per sample (Google Benchmark; its --benchmark_ flags are passed on,\n"
    "--benchmark_list_tests lists the runs).\n"
    "  --help, --version\n"
    "Exit codes: 0 done, 1 a failed check or an unrecognised flag, 2 a bad argument.\n";

int main(int argc, char** argv) {
    // The trailing underscore makes this a prefix, so Google Benchmark's own flags pass through to
    // Initialize.
    orvo_bench::answer_options(argc, argv, "orvo_bench", kUsage, {"--benchmark_"});
    if (!madgwick_converges()) {
        std::fprintf(stderr, "the AHRS yardstick does not converge; not benchmarking against it\n");
        return 1;
    }
    for (const Stage& st : kStages) {
        for (int m : kModes) {
            // Copied so that the lambda can hold it by value: the benchmarks run only after this
            // loop has ended.
            const StageFn fn = st.fn;
            benchmark::RegisterBenchmark((std::string(st.name) + "/" + std::to_string(m)).c_str(),
                                         [fn, m](benchmark::State& s) { run_stage(s, fn, m); })
                ->Unit(benchmark::kNanosecond);
        }
    }
    benchmark::RegisterBenchmark("Madgwick_MARG", [](benchmark::State& s) {
        run_madgwick(s, true);
    })->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("Madgwick_IMU", [](benchmark::State& s) {
        run_madgwick(s, false);
    })->Unit(benchmark::kNanosecond);

    // Removes the flags it recognises from argv and lowers argc, so whatever remains for the next
    // check is unrecognised.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    // Passing the reporter replaces the default console one; its Finalize prints the table after
    // the last run.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
