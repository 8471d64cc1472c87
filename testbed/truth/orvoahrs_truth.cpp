// Times the estimator per sample against Orvomath's pipeline, both through
// the caller core on the same samples of a sensor log (optionally gzip); the
// angles for the ground-truth benchmark come from orvo_replay --filter
// orvoahrs (testbed/truth/orvoahrs_truth_report.py).
//
// Usage: orvoahrs_truth [--rate log|125] [--signs X,Y,Z] [--6axis] [--set NAME=VALUE]... --time LOG
//   --rate log: one sample per row, dt from the time column; 125 (default): the
//               log resampled to 125 Hz as orvo_replay does.
//   --signs:    sensor axis signs (default 1,-1,-1: a z-up log into body z down).
//   --set:      an orvoahrs parameter by its library name.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "csv_io.h"
#include "log_row_timing.h"
#include "caller.h"
#include "orvo_project_version.h"
#include "orvoahrs.h"

namespace {

const char kUsage[] =
    "usage: orvoahrs_truth [--rate log|125] [--signs X,Y,Z] [--6axis] [--set NAME=VALUE]... --time LOG\n";
const char kHelp[] =
    "Times the estimator per sample against Orvomath's pipeline, both through\n"
    "the caller core on the same samples of a sensor log (optionally gzip).\n"
    "  --rate log|125   log: one sample per row, dt from the time column; 125\n"
    "                   (default): the log resampled to 125 Hz as orvo_replay does\n"
    "  --signs X,Y,Z    sensor axis signs (default 1,-1,-1: a z-up log into body z down)\n"
    "  --6axis          without the magnetometer\n"
    "  --set NAME=VALUE an orvoahrs parameter by its library name\n"
    "  --help, --version\n"
    "Exit codes: 0 done, 2 a bad argument or an unreadable log.\n";

struct Sample {
    double time, dt;
    double gyro_dps[3], acc_g[3], mag[3];
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr, "orvoahrs_truth: %s\n%s", message, kUsage);
    std::exit(2);
}

std::string read_log_text(const std::string& path) {
    std::string text;
    bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    if (gz) {
        std::string cmd = "gzip -dc -- '" + path + "'";
        FILE* f = popen(cmd.c_str(), "r");
        if (!f) usage("cannot run gzip");
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        if (pclose(f) != 0) usage(("cannot read " + path).c_str());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) usage(("cannot read " + path).c_str());
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    return text;
}

std::vector<Sample> load(const std::string& path, bool resample, const rig::Vec3& signs) {
    std::istringstream in(read_log_text(path));
    rig::SensorLogReader reader(in);
    std::vector<Sample> out;
    rig::LogTiming timing(resample ? rig::Timing::resample : rig::Timing::scale, 0.0, [&](const rig::TimedSample& s) {
        Sample o{};
        o.time = s.time;
        o.dt = s.period_scale / 125.0;
        const rig::Vec3* v[3] = {&s.gyro_dps, &s.acc_g, &s.mag};
        double* d[3] = {o.gyro_dps, o.acc_g, o.mag};
        for (int k = 0; k < 3; ++k) {
            d[k][0] = v[k]->x * signs.x;
            d[k][1] = v[k]->y * signs.y;
            d[k][2] = v[k]->z * signs.z;
        }
        out.push_back(o);
    });
    rig::LogRow row;
    while (reader.next(row)) timing.push(row);
    return out;
}

// Nanoseconds per sample of the caller core with this configuration.
double time_caller(const std::vector<Sample>& samples, const orvocall::CallerConfig& config) {
    volatile double sink = 0.0;
    long n = 0;
    auto t0 = std::chrono::steady_clock::now();
    double elapsed = 0.0;
    do {
        orvocall::Caller caller{config};
        for (const Sample& s : samples) {
            orvocall::Orientation o =
                caller.step_rates({s.gyro_dps[0], s.gyro_dps[1], s.gyro_dps[2]}, {s.acc_g[0], s.acc_g[1], s.acc_g[2]},
                                  {s.mag[0], s.mag[1], s.mag[2]}, s.dt * 125.0);
            sink = sink + o.yaw;
        }
        n += static_cast<long>(samples.size());
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (elapsed < 1.0);
    return elapsed * 1e9 / static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
    orvocall::CallerConfig ahrs = orvocall::exact_defaults();
    ahrs.filter = orvocall::Filter::orvoahrs;
    OrvoAhrsParams& params = ahrs.ahrs.params;
    bool resample = true, time_it = false, nine_axis = true;
    rig::Vec3 signs{1.0, -1.0, -1.0};
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        } else if (a == "--version") {
            std::printf("orvoahrs_truth " ORVO_PROJECT_VERSION "\n");
            return 0;
        } else if (a == "--rate" && i + 1 < argc) {
            std::string v = argv[++i];
            if (v == "log") {
                resample = false;
            } else if (v == "125") {
                resample = true;
            } else {
                usage("--rate takes log or 125");
            }
        } else if (a == "--signs" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &signs.x, &signs.y, &signs.z) != 3) usage("bad --signs");
        } else if (a == "--6axis") {
            nine_axis = false;
        } else if (a == "--set" && i + 1 < argc) {
            std::string kv = argv[++i];
            std::size_t eq = kv.find('=');
            if (eq == std::string::npos) usage("--set takes NAME=VALUE");
            char* end = nullptr;
            double value = std::strtod(kv.c_str() + eq + 1, &end);
            if (*end != '\0' || orvoahrs_param_set(&params, kv.substr(0, eq).c_str(), value) != 0) {
                usage(("bad parameter " + kv).c_str());
            }
        } else if (a == "--time") {
            time_it = true;
        } else if (!a.empty() && a[0] == '-') {
            usage(("unknown option " + a).c_str());
        } else {
            files.push_back(a);
        }
    }
    if (!time_it || files.size() != 1u) usage("expected --time LOG");
    ahrs.ahrs.use_mag = nine_axis;
    std::vector<Sample> samples;
    try {
        samples = load(files[0], resample, signs);
    } catch (const rig::CsvError& e) {
        std::fprintf(stderr, "orvoahrs_truth: %s: %s\n", files[0].c_str(), e.what());
        return 2;
    }
    const double ahrs_ns = time_caller(samples, ahrs);
    const double orvo_ns = time_caller(samples, orvocall::exact_defaults());
    std::printf("ns per sample through the caller core: orvoahrs %.1f, orvomath %.1f (%zu samples)\n", ahrs_ns, orvo_ns,
                samples.size());
    return 0;
}
