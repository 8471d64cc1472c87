// orvo_setup: estimates a sensor board's settings from a recording of a
// rest followed by turns through many attitudes, prints the orvo_stream
// options and the do-it-yourself headset's settings file, or writes it.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <string>

#include "caller_settings.h"
#include "cli_options.h"
#include "output_file.h"
#include "setup_estimate.h"
#include "setup_output.h"

namespace {

const char* const kUsage =
    "Usage: orvo_setup [options] LOG.csv\n"
    "Estimates a sensor board's settings from a recording in orvo_replay's input format\n"
    "(t,gx,gy,gz,ax,ay,az,mx,my,mz: s, deg/s, g, any magnetometer unit; the board's own\n"
    "axes). Record a rest of a few seconds with the head (board) level, then turn slowly\n"
    "and quickly through as many attitudes as you can, then rest again. LOG \"-\" reads\n"
    "standard input, e.g. zcat trial.csv.gz | orvo_setup -.\n"
    "Estimates: the gyroscope's zero level and noise (and from them its sensitivity and\n"
    "zero level settings), the accelerometer's scale, the axis signs (gravity down, a\n"
    "right-handed frame that turns with the gyroscope), the magnetometer's hard iron\n"
    "(sphere fit) and soft iron (ellipsoid fit, when the readings cover enough\n"
    "directions), field strength and dip, and the magnetometer's delay against the\n"
    "gyroscope. Prints the estimates, the orvo_stream options and the headset's settings\n"
    "file (standard output), only the settings the chosen estimator reads, each with what\n"
    "it was measured from; writes no file unless asked.\n"
    "  --filter WORD      the estimator to set up: orvoahrs (the default, as orvo_stream and\n"
    "                     the headset library run real sensors) or orvomath (the library\n"
    "                     itself: also the gyroscope's sensitivity and zero level and the\n"
    "                     field's inclination)\n"
    "  --ini FILE         write the settings file there (KestoDevice_DLL.ini beside the\n"
    "                     library; \"-\": standard output, the default); a file already\n"
    "                     there when it is written is kept unless --force; never the log\n"
    "  --force            replace a settings file already there\n"
    "  --no-ini           print no settings file\n"
    "  --southern         the field points up (southern magnetic hemisphere)\n"
    "  --band-sigmas K    the gyroscope's stillness band (1.5 converter steps) in standard\n"
    "                     deviations of its resting two-sample change, 0.5 to 10 (default 4):\n"
    "                     sets --gyro-sensitivity (orvomath); smaller makes offset learning\n"
    "                     rarer\n"
    "  --help, --version\n"
    "Exit status: 0 done, 1 the log cannot give the estimates (or one the trackers would\n"
    "refuse; no file is written then), 2 bad options.\n";

// lstat does not follow links, so a dangling link counts as existing. Any lstat failure reads as
// absent.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The settings file would replace the log (the same file, also through a
// link, or standard input's).
bool is_the_log(const std::string& ini, const std::string& log) {
    // With the log on standard input there is no name to compare, so the file behind descriptor 0
    // is used: this catches --ini trial.csv together with < trial.csv.
    if (log == "-") return rig::same_file_as_descriptor(ini, 0);
    if (rig::same_file(ini, log)) return true;
    struct stat a, b;  // the names themselves, links not followed
    // Device and inode together identify what a name itself stands for, so this also matches two
    // names of one dangling link, which has no target to compare.
    return ::lstat(ini.c_str(), &a) == 0 && ::lstat(log.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Called twice by main: before the log is read, and again just before the commit, since the name
// may have come to mean another file in the meantime.
void check_not_the_log(const std::string& ini, const std::string& log) {
    if (is_the_log(ini, log))
        throw std::runtime_error(ini + " is the log " + (log == "-" ? std::string("(standard input)") : log) +
                                 ": the settings file never replaces it");
}

}  // namespace

// Works in two stages with their own exit status: a UsageError while parsing prints the usage text
// and returns 2, and a failure in reading, estimating or writing returns 1. The report goes to
// standard output before the settings file is written, so a failed write still leaves the
// estimates on the screen.
int main(int argc, char** argv) {
    std::string log, ini = "-";
    bool force = false, no_ini = false;
    rig::SetupOptions options;
    // The filter: the real sensors' by default, as orvo_stream and the
    // headset library run them; the settings table checks --filter.
    orvocall::CallerConfig chosen = orvocall::real_sensor_defaults();
    try {
        rig::ArgList args(argc, argv);
        while (!args.done()) {
            if (!args.is_option()) {
                if (!log.empty()) throw rig::UsageError("unexpected argument '" + args.peek() + "'");
                log = args.take_positional();
                continue;
            }
            const std::string opt = args.take_option();
            // Help and version return at once, so arguments after them are not looked at, while a
            // bad one before them has already thrown.
            if (opt == "--help") {
                std::cout << kUsage;
                return 0;
            } else if (opt == "--version") {
                std::cout << "orvo_setup " << ORVO_VERSION << '\n';
                return 0;
            } else if (opt == "--ini") {
                ini = args.take_value(opt);
                if (ini.empty()) throw rig::UsageError("--ini: empty file name");
            } else if (opt == "--force") {
                args.no_value(opt);
                force = true;
            } else if (opt == "--no-ini") {
                args.no_value(opt);
                no_ini = true;
            } else if (opt == "--band-sigmas") {
                options.band_sigmas =
                    rig::parse_double_arg(opt, args.take_value(opt), rig::kMinBandSigmas, rig::kMaxBandSigmas);
            } else if (opt == "--filter") {
                const std::string word = args.take_value(opt);
                // The dereference relies on the settings table having a "filter" row.
                const orvocall::SettingRow& row = *orvocall::find_caller_setting("filter");
                // On success this writes the choice into chosen, so the last --filter wins. Only
                // chosen.filter is used afterwards; the other defaults in it do not reach the
                // output.
                if (orvocall::set_caller_choice(row, word.c_str(), chosen) != orvocall::SettingError::none) {
                    char expected[96];
                    orvocall::describe_setting(row, expected, sizeof expected);
                    throw rig::UsageError("--filter: expected " + std::string(expected) + ", got '" + word + "'");
                }
            } else if (opt == "--southern") {
                args.no_value(opt);
                options.southern = true;
            } else {
                throw rig::UsageError("unknown option " + opt);
            }
        }
        // Checked after the loop, since the log may stand before or after the options.
        if (log.empty()) throw rig::UsageError("needs a log file");
    } catch (const rig::UsageError& e) {
        std::cerr << "orvo_setup: " << e.what() << '\n' << kUsage;
        return 2;
    }

    try {
        // --no-ini wins over --ini FILE: with both, no file is checked or written.
        const bool to_file = !no_ini && ini != "-";
        if (to_file) {
            // Runs before the existence test and regardless of --force, so naming the log is
            // refused outright instead of drawing the advice to use --force.
            check_not_the_log(ini, log);
            // Early, to save reading a log for nothing; the write checks again.
            if (!force && exists(ini))
                throw std::runtime_error(ini + " exists; --force replaces it, --ini FILE writes elsewhere");
        }
        std::vector<rig::LogRow> rows;
        if (log == "-") {
            rows = rig::read_setup_log(std::cin);
        } else {
            std::ifstream in(log, std::ios::binary);
            if (!in) throw std::runtime_error("cannot open " + log);
            rows = rig::read_setup_log(in);
        }
        const rig::SetupResult r = rig::estimate_setup(rows, options);
        const orvocall::Filter filter = chosen.filter;
        // Comes before anything is printed or written: a value the trackers refuse throws here,
        // leaving standard output empty and the settings file untouched.
        rig::check_settings(r, filter);
        std::cout << rig::format_report(r, filter) << "\norvo_stream options:\n"
                  << rig::format_settings(r, filter, rig::SettingsStyle::command_line);
        if (!no_ini) {
            const std::string text = rig::format_settings_file(r, filter, log == "-" ? "standard input" : log);
            if (!to_file) {
                std::cout << "\n" << text;
            } else {
                // force goes along because a file may have appeared since the early test; commit()
                // then reports it as OutputExists.
                rig::AtomicOutputFile out(ini, force);
                out.stream() << text;
                // Must stand before commit(), the step that can replace a file.
                check_not_the_log(ini, log);
                try {
                    out.commit();
                } catch (const rig::OutputExists&) {
                    throw std::runtime_error(ini + " exists; --force replaces it, --ini FILE writes elsewhere");
                }
                std::cout << "\nwrote " << ini << '\n';
            }
        }
        // Output may sit in the buffer until now, so a full disk may show only after the flush.
        // Without this the program would report success for lost text.
        std::cout.flush();
        if (!std::cout) throw std::runtime_error("cannot write to standard output");
    } catch (const rig::CsvError& e) {
        // Row errors get the log's name put in front here, because the reader that raises them is
        // given only a stream.
        std::cerr << "orvo_setup: " << log << ": " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "orvo_setup: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
