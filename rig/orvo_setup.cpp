// orvo_setup: estimates a sensor board's settings from a recording of a
// rest followed by turns through many attitudes, prints the orvo_stream
// options and writes a settings file for the do-it-yourself headset.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <string>

#include "cli_options.h"
#include "output_file.h"
#include "setup_estimate.h"
#include "setup_output.h"

namespace {

// Printed by --help on standard output and after each usage error on standard error.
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
    "gyroscope. Prints the estimates and the orvo_stream options (standard output).\n"
    "  --ini FILE         the headset settings file to write (default KestoDevice_DLL.ini;\n"
    "                     \"-\" writes it to standard output); an existing file is kept\n"
    "                     unless --force\n"
    "  --force            replace an existing settings file\n"
    "  --no-ini           write no settings file\n"
    "  --southern         the field points up (southern magnetic hemisphere)\n"
    "  --band-sigmas K    the gyroscope's stillness band (1.5 converter steps) in standard\n"
    "                     deviations of its resting two-sample change, 0.5 to 10 (default 4):\n"
    "                     sets --gyro-sensitivity; smaller makes offset learning rarer\n"
    "  --help, --version\n"
    "Exit status: 0 done, 1 the log cannot give the estimates, 2 bad options.\n";

// Follows symbolic links and takes any failure of stat() as absence. A directory of that name
// counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Parses the options, checks the settings file's name, reads the log, prints the estimates and
// only then writes the settings file. Usage errors return 2; a log, estimate or output failure
// returns 1.
int main(int argc, char** argv) {
    std::string log, ini = "KestoDevice_DLL.ini";
    bool force = false, no_ini = false;
    rig::SetupOptions options;
    try {
        rig::ArgList args(argc, argv);
        while (!args.done()) {
            if (!args.is_option()) {
                // One log only; "-" is expected to arrive here as a plain argument.
                if (!log.empty()) throw rig::UsageError("unexpected argument '" + args.peek() + "'");
                log = args.take_positional();
                continue;
            }
            const std::string opt = args.take_option();
            // Answers at once, so no log is needed and later arguments are not looked at.
            if (opt == "--help") {
                std::cout << kUsage;
                return 0;
            } else if (opt == "--version") {
                std::cout << "orvo_setup " << ORVO_VERSION << '\n';
                return 0;
            } else if (opt == "--ini") {
                ini = args.take_value(opt);
                // An empty name is a usage error here, with status 2, instead of a failure after
                // the whole log has been read.
                if (ini.empty()) throw rig::UsageError("--ini: empty file name");
            } else if (opt == "--force") {
                args.no_value(opt);
                force = true;
            } else if (opt == "--no-ini") {
                args.no_value(opt);
                // Wins over --ini and --force wherever it stands: both the existence check and the
                // writing test it first.
                no_ini = true;
            } else if (opt == "--band-sigmas") {
                // Values outside kMinBandSigmas to kMaxBandSigmas are for parse_double_arg() to
                // refuse. If the option is repeated, the last value holds.
                options.band_sigmas =
                    rig::parse_double_arg(opt, args.take_value(opt), rig::kMinBandSigmas, rig::kMaxBandSigmas);
            } else if (opt == "--southern") {
                args.no_value(opt);
                options.southern = true;
            } else {
                throw rig::UsageError("unknown option " + opt);
            }
        }
        if (log.empty()) throw rig::UsageError("needs a log file");
    } catch (const rig::UsageError& e) {
        std::cerr << "orvo_setup: " << e.what() << '\n' << kUsage;
        return 2;
    }

    try {
        // Checked before the log is read, so a refusal costs no estimate and takes nothing from
        // standard input. The check does not apply when no file is to be written, that is with
        // --no-ini or "-".
        if (!no_ini && ini != "-" && !force && exists(ini))
            throw std::runtime_error(ini + " exists; --force replaces it, --ini FILE writes elsewhere");
        std::vector<rig::LogRow> rows;
        if (log == "-") {
            rows = rig::read_setup_log(std::cin);
        } else {
            // Binary mode hands the reader the file's bytes without line-end translation.
            std::ifstream in(log, std::ios::binary);
            if (!in) throw std::runtime_error("cannot open " + log);
            rows = rig::read_setup_log(in);
        }
        // The report is sent out before the settings file is opened, so the estimates are still
        // printed if that file cannot be written.
        const rig::SetupResult r = rig::estimate_setup(rows, options);
        std::cout << rig::format_report(r) << "\norvo_stream options:\n"
                  << rig::format_settings(r, rig::SettingsStyle::command_line);
        if (!no_ini) {
            // The settings text is told its source; "-" would mean little to a later reader, so
            // standard input is named in words.
            const std::string text = rig::format_settings_file(r, log == "-" ? "standard input" : log);
            if (ini == "-") {
                // The settings follow the report on the same stream, set off by a blank line.
                std::cout << "\n" << text;
            } else {
                rig::AtomicOutputFile out(ini);
                out.stream() << text;
                out.commit();
                // Comes after commit(), so the message appears only if that call returned without
                // an exception.
                std::cout << "\nwrote " << ini << '\n';
            }
        }
        // Output is buffered, so a full disk or closed pipe might show up only at exit, after the
        // status was chosen. Flushing first lets the test below see the error and return 1.
        std::cout.flush();
        if (!std::cout) throw std::runtime_error("cannot write to standard output");
    } catch (const rig::CsvError& e) {
        // Handlers are tried in order, so this one stands before the general one to put the log's
        // name in front of the message.
        std::cerr << "orvo_setup: " << log << ": " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        // Other errors, such as an existing settings file or a log that cannot be opened, carry
        // their file name in the message where one matters.
        std::cerr << "orvo_setup: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
