// rig_run: a scripted head motion through simulated sensors, the driver and
// Orvomath; prints the attitude error and optionally writes a CSV.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli_options.h"
#include "csv_io.h"
#include "gyro_increment.h"
#include "output_file.h"
#include "sim_options.h"
#include "simulation_run.h"

namespace {

// Printed first by parse_sim_options on --help, which then adds the help of the driver options.
const char* const kUsage =
    "Usage: rig_run [--motion NAME] [--seed N] [--out FILE.csv] [driver options]\n"
    "Runs a scripted head motion at 125 samples per second through simulated sensors\n"
    "and Orvomath, and prints the RMS and maximum attitude error.\n"
    "  --motion NAME      standard (default), still, turns, lookup, linear\n"
    "  --seed N           seed of noise and drift, 0 to 18446744073709551615 (default 1);\n"
    "                     the same seed gives the same run\n"
    "  --out FILE         CSV: time, true yaw/pitch/roll, tracked yaw/pitch/roll (degrees),\n"
    "                     tracked and true linear acceleration (g)\n"
    "  --list-motions     print the motion names and exit\n";

// Takes the errors in radians and prints them in degrees; the name is padded to 12 characters so
// the numbers line up in columns.
void print_axis(const char* name, const rig::AxisError& e) {
    std::printf("  %-12s %9.3f %9.3f\n", name, e.rms * rig::kRadToDeg, e.max * rig::kRadToDeg);
}

}  // namespace

// Exit codes: 0 after a finished run, --help, --version or --list-motions; 2 for a bad command
// line or an unknown motion; 1 when the run or the output throws.
int main(int argc, char** argv) {
    std::string motion_name = "standard";
    std::uint64_t seed = 1;
    std::string out_path;
    rig::CallerOptions caller_options;
    bool list_motions = false;
    try {
        const std::optional<int> done =
            rig::parse_sim_options(argc, argv, "rig_run", kUsage, caller_options,
                                   [&](const std::string& opt, rig::ArgList& args) {
                                       // Only sets a flag, so the rest of the command line is
                                       // still parsed and an unknown option after it still ends
                                       // with code 2.
                                       if (opt == "--list-motions") {
                                           list_motions = true;
                                       } else if (opt == "--motion") {
                                           motion_name = args.take_value(opt);
                                       } else if (opt == "--seed") {
                                           seed = rig::parse_uint64_arg(opt, args.take_value(opt));
                                       } else if (opt == "--out") {
                                           out_path = args.take_value(opt);
                                       } else {
                                           // False passes the option on to the driver options;
                                           // parse_sim_options throws UsageError only if those
                                           // refuse it too.
                                           return false;
                                       }
                                       return true;
                                   });
        // Tests whether a code is present, not its value: --help returns 0 and must still end the
        // program here.
        if (done) return *done;
    } catch (const rig::UsageError& e) {
        std::cerr << "rig_run: " << e.what() << "\n(rig_run --help lists the options)\n";
        return 2;
    }
    // Comes before the lookup of the motion, so the list is printed even when --motion names an
    // unknown one.
    if (list_motions) {
        for (const std::string& n : rig::motion_names()) std::cout << n << '\n';
        return 0;
    }
    const rig::CallerConfig& caller = caller_options.config;
    // Looked up before the output file object is made, so a misspelled name ends the program
    // without touching the --out path.
    const std::optional<rig::MotionScript> motion = rig::motion_by_name(motion_name);
    if (!motion) {
        std::cerr << "rig_run: unknown motion '" << motion_name << "' (see --list-motions)\n";
        return 2;
    }

    // Called before the output file object exists, so the handling is in place from the first byte
    // written.
    rig::remove_partial_file_on_signals();
    try {
        // Stays null without --out; the run and its statistics are the same either way, only the
        // rows are left out.
        std::unique_ptr<rig::AtomicOutputFile> out;
        if (!out_path.empty()) {
            out = std::make_unique<rig::AtomicOutputFile>(out_path);
            // Thirteen columns; the row written in the callback below must keep the same order.
            out->stream() << "time_s,true_yaw_deg,true_pitch_deg,true_roll_deg,yaw_deg,pitch_deg,roll_deg,"
                             "loc_acc_x_g,loc_acc_y_g,loc_acc_z_g,true_acc_x_g,true_acc_y_g,true_acc_z_g\n";
        }
        rig::SensorConfig sensors;
        // Overwritten at every sample, so after the run they hold the values of the last one,
        // which the closing line prints.
        std::array<double, 3> zero{}, learned{};
        const rig::AttitudeErrorReport report =
            rig::run_simulation(*motion, sensors, caller, seed, [&](const rig::RunStep& step) {
                zero = step.sample.zero_level;
                if (const TrackerState* record = step.caller.orvo_state()) {
                    for (int i = 0; i < 3; ++i) learned[i] = record->gyro_offset[i];
                } else {
                    // Another estimator's bias as the converter level that takes it off.
                    const rig::Vec3 b = step.caller.gyro_bias_dps();
                    // A positive rate lowers the converter reading, so a positive bias gives a
                    // level below the middle: with sensitivity 5, a bias of 2 deg/s gives 2 * 5 /
                    // 1000 = 0.01 offset units below kConverterMiddle.
                    const double dps[3] = {b.x, b.y, b.z};
                    for (int i = 0; i < 3; ++i)
                        learned[i] = orvocall::kConverterMiddle - dps[i] * caller.gyro_sensitivity[i] / 1000.0;
                }
                // Must stay after the zero levels are taken, because the closing line needs them
                // without --out as well.
                if (!out) return;
                const rig::Attitude& t = step.sample.truth;
                const rig::Orientation& o = step.tracked;
                const rig::Vec3& a = step.sample.linear_acc_world;
                const auto deg = [](double r) { return rig::format_fixed(r * rig::kRadToDeg, 4); };
                out->stream() << rig::format_fixed(step.sample.time, 3) << ',' << deg(t.yaw) << ',' << deg(t.pitch)
                              << ',' << deg(t.roll) << ',' << deg(o.yaw) << ',' << deg(o.pitch) << ',' << deg(o.roll)
                              << ',' << rig::format_fixed(o.loc_acc.x, 5) << ',' << rig::format_fixed(o.loc_acc.y, 5)
                              << ',' << rig::format_fixed(o.loc_acc.z, 5) << ',' << rig::format_fixed(a.x, 5) << ','
                              << rig::format_fixed(a.y, 5) << ',' << rig::format_fixed(a.z, 5) << '\n';
            });
        // Reached only when the whole run succeeded; an exception skips it, so an incomplete CSV
        // is not committed.
        if (out) out->commit();

        // Both ends of the script are sampled, so a 10 s motion at 125 samples per second reports
        // 1251 samples. The cast makes the seed match %llu on platforms where uint64_t is another
        // type.
        std::printf("motion %s, seed %llu: %zu samples, %.2f s at %.0f samples per second\n", motion_name.c_str(),
                    static_cast<unsigned long long>(seed), report.samples, motion->duration(), sensors.sample_rate_hz);
        std::printf("mode %d, options %u, gain %g\n", caller.mode_code, caller.calc_options, caller.comp_gain);
        std::printf("attitude error [deg]    RMS       max\n");
        print_axis("yaw", report.yaw);
        print_axis("pitch", report.pitch);
        print_axis("roll", report.roll);
        print_axis("total angle", report.total);
        std::printf("gyroscope zero level [offset units]: true %.5f %.5f %.5f, learned %.5f %.5f %.5f\n", zero[0],
                    zero[1], zero[2], learned[0], learned[1], learned[2]);
        // Printed only once commit has returned without throwing.
        if (out) std::printf("wrote %s\n", out_path.c_str());
    } catch (const std::exception& e) {
        // Also reports the std::length_error that the simulator throws for a motion with too many
        // samples.
        std::cerr << "rig_run: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
