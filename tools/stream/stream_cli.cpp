/*
 * Turns the command line into StreamSettings and holds the texts and small conversions the live
 * loop uses. parse_stream_settings walks the arguments once, handles the stream's own options
 * itself and offers the others to LogInputOptions, whose result is copied into the settings only
 * after the whole line has been accepted. Problems with the arguments travel as UsageError to a
 * single handler, which prints them and gives exit code 2. The help is put together from pieces
 * because part of it depends on the platform.
 */
#include "stream_cli.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "cli_options.h"
#include "csv_io.h"
#include "log_input_options.h"
#include "orvo_project_version.h"

namespace rig {

namespace {

// The text breaks off in mid-sentence and kPlatform goes on with "skipped;", so the two must stay
// next to each other and be edited together. The 256 KiB is written out by hand and has to follow
// the platform's bound for held CSV.
const char* const kIntro =
    "Usage: orvo_stream [options]\n"
    "Reads sensor lines as they arrive, from standard input or a serial port, runs\n"
    "the estimator (orvoahrs by default, --filter orvomath for the exact library) on\n"
    "the 125 Hz grid (as orvo_replay --timing resample) and writes every\n"
    "new orientation at once: a CSV line on standard output (orvo_replay's columns)\n"
    "and, with --udp, a 48-byte pose datagram (six little-endian doubles: x, y, z in\n"
    "cm, here 0; yaw, pitch, roll in degrees). The stream never waits for the CSV\n"
    "reader: up to 256 KiB of CSV is held for one that falls behind, and lines beyond\n"
    "that are dropped and counted (a replayed file's reading waits for its reader).\n"
    "Lines: time (s), gyroscope x y z (deg/s), accelerometer x y z (g), magnetometer\n"
    "x y z, as orvo_replay reads them; with --clock without the time column. LF, CR\n"
    "or CR LF ends a line. A bad line of a live stream is reported with its number and\n";

#ifdef _WIN32
const char* const kPlatform =
    "skipped; standard input that is a file is replayed and stops at its first bad\n"
    "line.\n"
    "A line \"recenter\" typed on the console (standard input) while reading a serial\n"
    "port makes the current attitude the centre: the output is then the rotation\n"
    "relative to it. End of input, Ctrl-C, Ctrl-Break and closing the console end\n"
    "the stream with a summary on standard error (exit code 0); a read or write error\n"
    "ends it with exit code 1.\n"
    "  --serial PORT      read this serial port (COM1, COM3, ...; 8N1) instead of\n"
    "                     standard input; if it disappears it is reopened every second\n";
#else
// As in the Windows text, the first word finishes the last sentence of kIntro.
const char* const kPlatform =
    "skipped; standard input that is a regular file is replayed and stops at its first\n"
    "bad line. Standard input that is a terminal held by another process group (the\n"
    "stream started with & from a shell) is left alone until it comes back.\n"
    "SIGUSR1, or a line \"recenter\" on standard input while reading a serial port,\n"
    "makes the current attitude the centre: the output is then the rotation relative\n"
    "to it. End of input, SIGINT and SIGTERM end the stream with a summary on standard\n"
    "error (exit code 0); a read or write error ends it with exit code 1.\n"
    "  --serial DEVICE    read this serial port (raw mode) instead of standard input; if\n"
    "                     it disappears it is reopened every second\n";
#endif

// DIY_BAUD_RANGE_TEXT is joined in by the compiler, so it must be a string literal. The default
// rate is typed in here and does not follow kDefaultBaud.
const char* const kOptions = "  --baud N           its rate (default 115200): " DIY_BAUD_RANGE_TEXT
                             " in the standard steps\n"
                             "  --clock            lines carry no time column; each is stamped with its arrival\n"
                             "                     time (monotonic clock). Lines that arrive together are spread\n"
                             "                     evenly over the time since the line before them, ending at\n"
                             "                     their arrival, at most 0.1 s apart (the first ones 0.01 s\n"
                             "                     apart, as a 100 Hz board's), so a burst keeps its rotation;\n"
                             "                     with --rate HZ row i is taken at i/HZ instead\n"
                             "  --udp HOST[:PORT]  send pose datagrams there (default port 4242)\n"
                             "  --csv -            no CSV on standard output\n";

const char* const kTail = "  --quiet            no messages on standard error but errors and the summary\n";

// The order matters: the line about the default being real is a continuation of kDefaultsHelp and
// has to come directly after it. The defaults passed in are used for the caller options at the
// end.
void print_help(std::ostream& out, const CallerConfig& defaults) {
    out << kIntro << kPlatform << kOptions << kLogInputOptionsHelp << kDefaultsHelp
        << "                     (default here: real, as orvo_replay)\n"
        << kTail << caller_options_help(defaults);
}

}  // namespace

// Fills s as it goes, so after a usage error s may be partly changed and should not be used. When
// an option is repeated, the later value replaces the earlier one.
int parse_stream_settings(int argc, char** argv, StreamSettings& s) {
    LogInputOptions input;
    try {
        // The defaults are worked out from the arguments before the loop starts, so that options
        // taken later are applied on top of them. Being inside the try, a UsageError raised here
        // is reported like one from the loop.
        input = LogInputOptions(starting_defaults(argc, argv, orvocall::real_sensor_defaults()));
        ArgList args(argc, argv);
        while (!args.done()) {
            if (!args.is_option()) throw UsageError("unexpected argument '" + args.peek() + "'");
            const std::string opt = args.take_option();
            if (opt == "--version") {
                std::cout << "orvo_stream " ORVO_PROJECT_VERSION "\n";
                // Returns at once, so arguments after --version or --help are not checked by this
                // loop.
                return -1;
            } else if (opt == "--help") {
                print_help(std::cout, starting_defaults(argc, argv, orvocall::real_sensor_defaults()));
                return -1;
            } else if (opt == "--serial") {
                s.serial = args.take_value(opt);
                // An empty name means standard input everywhere else, so letting it through would
                // quietly read the wrong source.
                if (s.serial.empty()) throw UsageError("--serial needs a device");
            } else if (opt == "--baud") {
                s.baud = static_cast<long>(parse_int_arg(opt, args.take_value(opt), kMinBaud, kMaxBaud));
                // The range check alone would let through rates that lie between two steps; the
                // message lists the ones that can be used.
                if (!is_supported_baud(s.baud))
                    throw UsageError("--baud: " + std::to_string(s.baud) + " is not one of " + supported_bauds());
            } else if (opt == "--clock") {
                args.no_value(opt);
                s.stream.clock = true;
            } else if (opt == "--udp") {
                try {
                    s.udp_target = parse_udp_target(args.take_value(opt));
                } catch (const std::invalid_argument& e) {
                    // The handler below catches UsageError, so the parser's exception is turned
                    // into one, with the option's name in front.
                    throw UsageError(std::string("--udp: ") + e.what());
                }
                s.udp = true;
            } else if (opt == "--csv") {
                const std::string v = args.take_value(opt);
                // The value is required to be "-", so a file name given here is refused instead of
                // being ignored while the CSV is switched off.
                if (v != "-") throw UsageError("--csv: only '-' (no CSV) is accepted, got " + quote_field(v));
                s.csv = false;
            } else if (opt == "--quiet") {
                args.no_value(opt);
                s.quiet = true;
            } else if (!input.take(opt, args)) {
                // Reached only when neither this chain nor the shared input options know the name;
                // a new option of the stream needs its branch before this one.
                throw UsageError("unknown option " + opt);
            }
        }
        // Runs after the last argument, when all the input options have been seen, and still
        // inside the try so that its UsageError is reported too.
        input.finish();
    } catch (const UsageError& e) {
        std::cerr << "orvo_stream: " << e.what() << "\n(orvo_stream --help lists the options)\n";
        return 2;
    }
    s.stream.replay = input.options;
    return 0;
}

void stream_message(const std::string& text) { std::fprintf(stderr, "orvo_stream: %s\n", text.c_str()); }

// The estimator's angles are in radians and the datagram's in degrees: a yaw of 0.5 becomes about
// 28.65. The position is not touched and keeps what Pose starts with.
Pose stream_pose(const ReplaySample& s) {
    const Orientation& o = s.orientation;
    Pose p;
    p.yaw_deg = o.yaw * kRadToDeg;
    p.pitch_deg = o.pitch * kRadToDeg;
    p.roll_deg = o.roll * kRadToDeg;
    return p;
}

void stream_command(const std::string& line, const std::function<void()>& recentre) {
    // Only the first field decides, so a line that starts with the command is obeyed whatever
    // fields follow it. A blank line gives an empty word and is passed over silently.
    const std::string word = split_fields(line)[0];  // trimmed
    if (word == "recenter" || word == "recentre")
        recentre();
    else if (!word.empty())
        stream_message("unknown command " + quote_field(line) + " (recenter is known)");
}

void print_stream_summary(const StreamCounts& c, std::size_t csv_dropped) {
    std::fprintf(stderr, "orvo_stream: %zu samples in, %zu samples out, %zu lines skipped", c.samples_in, c.samples_out,
                 c.lines_skipped);
    // The dropped count appears only when it is not zero, so anything that parses this line must
    // treat it as optional.
    if (csv_dropped > 0) std::fprintf(stderr, ", %zu CSV lines dropped", csv_dropped);
    std::fprintf(stderr, "\n");
}

}  // namespace rig
