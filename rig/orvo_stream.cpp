// orvo_stream: a live sensor stream (standard input or a serial port)
// through Orvomath on the 125 Hz grid; each orientation goes out as soon as
// it exists, as a CSV line and as a UDP pose datagram.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_options.h"
#include "live_stream.h"
#include "log_input_options.h"
#include "serial_port.h"
#include "udp_pose.h"

namespace {

// First part of the help; print_help() puts the shared log options between this text and kTail, so
// both parts end with a line end.
const char* const kUsage =
    "Usage: orvo_stream [options]\n"
    "Reads sensor lines as they arrive, from standard input or a serial port, runs\n"
    "Orvomath on the 125 Hz grid (as orvo_replay --timing resample) and writes every\n"
    "new orientation at once: a CSV line on standard output (orvo_replay's columns,\n"
    "flushed per sample) and, with --udp, a 48-byte pose datagram (six little-endian\n"
    "doubles: x, y, z in cm, here 0; yaw, pitch, roll in degrees).\n"
    "Lines: time (s), gyroscope x y z (deg/s), accelerometer x y z (g), magnetometer\n"
    "x y z, as orvo_replay reads them; with --clock without the time column. A bad\n"
    "line of a live stream is reported with its number and skipped; standard input\n"
    "that is a regular file is replayed and stops at its first bad line.\n"
    "SIGUSR1, or a line \"recenter\" on standard input while reading a serial port,\n"
    "makes the current attitude the centre: the output is then the rotation relative\n"
    "to it. End of input, SIGINT and SIGTERM end the stream with a summary on standard\n"
    "error.\n"
    "  --serial DEVICE    read this serial port (raw mode) instead of standard input; if\n"
    "                     it disappears it is reopened every second\n"
    "  --baud N           its rate (default 115200): 1200 to 2000000 in the standard steps\n"
    "  --clock            lines carry no time column; each is stamped with its arrival\n"
    "                     time (monotonic clock)\n"
    "  --udp HOST[:PORT]  send pose datagrams there (default port 4242)\n"
    "  --csv -            no CSV on standard output\n";

const char* const kTail = "  --quiet            no messages on standard error but errors and the summary\n";

// The monotonic clock does not jump when the system time is set. Arrival stamps and the reopening
// deadline both rely on that; the value has no meaning as a time of day.
double monotonic_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Filled by parse_settings(), except stream.live, which main() sets once the source is known.
struct Settings {
    rig::StreamOptions stream;
    std::string serial;
    long baud = rig::kDefaultBaud;
    bool udp = false;
    rig::UdpTarget udp_target;
    bool csv = true;
    bool quiet = false;
};

void print_help(std::ostream& out) {
    out << kUsage << rig::kLogInputOptionsHelp << kTail << rig::caller_options_help();
}

// Returns 0 to go on, or the exit code.
int parse_settings(int argc, char** argv, Settings& s) {
    rig::LogInputOptions input;
    try {
        // The defaults must be in place before the loop, because the options read there are laid
        // over them.
        input = rig::LogInputOptions(rig::starting_defaults(argc, argv, orvocall::real_sensor_defaults()));
        rig::ArgList args(argc, argv);
        while (!args.done()) {
            if (!args.is_option()) throw rig::UsageError("unexpected argument '" + args.peek() + "'");
            const std::string opt = args.take_option();
            if (opt == "--help") {
                print_help(std::cout);
                // Neither 0, which means go on, nor an error code; main() turns it into exit code
                // 0.
                return -1;
            } else if (opt == "--serial") {
                s.serial = args.take_value(opt);
                if (s.serial.empty()) throw rig::UsageError("--serial needs a device");
            } else if (opt == "--baud") {
                // The range here just bounds the number; is_supported_baud() decides whether the
                // port can be set to it.
                s.baud = static_cast<long>(rig::parse_int_arg(opt, args.take_value(opt), 1, 4000000));
                if (!rig::is_supported_baud(s.baud))
                    throw rig::UsageError("--baud: " + std::to_string(s.baud) + " is not one of " +
                                          rig::kSupportedBauds);
            } else if (opt == "--clock") {
                args.no_value(opt);
                s.stream.clock = true;
            } else if (opt == "--udp") {
                try {
                    s.udp_target = rig::parse_udp_target(args.take_value(opt));
                } catch (const std::invalid_argument& e) {
                    // Wrapped as a UsageError so that a bad target ends with exit code 2 like the
                    // other option errors.
                    throw rig::UsageError(std::string("--udp: ") + e.what());
                }
                s.udp = true;
            } else if (opt == "--csv") {
                const std::string v = args.take_value(opt);
                if (v != "-") throw rig::UsageError("--csv: only '-' (no CSV) is accepted, got " + rig::quote_field(v));
                s.csv = false;
            } else if (opt == "--quiet") {
                args.no_value(opt);
                // The shared log options are tried last; a false from input.take() makes the
                // option unknown.
                s.quiet = true;
            } else if (!input.take(opt, args)) {
                throw rig::UsageError("unknown option " + opt);
            }
        }
        // Comes after the last option and before input.options is copied below. A UsageError from
        // it is still handled by this try block.
        input.finish();
    } catch (const rig::UsageError& e) {
        std::cerr << "orvo_stream: " << e.what() << "\n(orvo_stream --help lists the options)\n";
        return 2;
    }
    s.stream.replay = input.options;
    return 0;
}

// Standard error keeps messages out of the CSV on standard output.
void message(const std::string& text) { std::fprintf(stderr, "orvo_stream: %s\n", text.c_str()); }

// The stream's input: standard input, or a serial port that may come and go.
class Source {
public:
    // An empty device name selects standard input; serial() tests for that.
    explicit Source(const Settings& s) : serial_(s.serial), baud_(s.baud) {}
    bool serial() const { return !serial_.empty(); }
    int fd() const { return fd_; }
    // A port that cannot be opened at the start ends the program, since the name may be mistyped;
    // after a first success, try_reopen() keeps trying instead.
    bool open_first() {
        if (!serial()) {
            fd_ = STDIN_FILENO;
            return true;
        }
        fd_ = rig::open_serial_port(serial_, baud_);
        if (fd_ < 0) {
            message("cannot open " + serial_ + ": " + std::strerror(errno));
            return false;
        }
        message("reading " + serial_ + " at " + std::to_string(baud_) + " baud");
        return true;
    }
    // For a serial port only. With fd_ at -1 the main loop leaves the port out of poll() and uses
    // wait_ms() as its timeout.
    void lost(const char* why) {
        close(fd_);
        fd_ = -1;
        message(serial_ + " is gone (" + why + "); reopening every second");
        next_try_ = monotonic_seconds() + 1.0;
    }
    // While gone: milliseconds until the next attempt.
    int wait_ms() const {
        const double left = next_try_ - monotonic_seconds();
        // The added millisecond rounds up: with 0.0004 s left the result is 1, not 0. Otherwise
        // poll() would return just before the deadline and the loop would spin until it passed.
        return left <= 0.0 ? 0 : static_cast<int>(left * 1000.0) + 1;
    }
    bool try_reopen() {
        // The main loop calls this on each turn while the port is gone, also when a signal or
        // command woke it early, so the deadline is checked again.
        if (wait_ms() > 0) return false;
        fd_ = rig::open_serial_port(serial_, baud_);
        if (fd_ < 0) {
            // A failed attempt sets the next deadline without a message, so a port that stays away
            // does not fill standard error.
            next_try_ = monotonic_seconds() + 1.0;
            return false;
        }
        message(serial_ + " reopened");
        return true;
    }

private:
    std::string serial_;
    long baud_;
    int fd_ = -1;
    double next_try_ = 0.0;
};

// A descriptor that fstat() cannot describe counts as not regular and is therefore treated as a
// live stream.
bool is_regular_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int signal_descriptor() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    // Blocking is needed for signalfd: otherwise the default action would end the process before
    // the signal could be read. SFD_NONBLOCK lets the main loop read until no signal is left.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

// Lines typed on standard input while a serial port is read.
class Commands {
public:
    // False at end of input.
    template <class OnLine>
    bool read(OnLine on_line) {
        char buf[256];
        // One read for one report from poll(), so this does not wait for more text. An interrupted
        // or empty read keeps the commands open; other errors count as end of input.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            // An unfinished line stays in lines_ until the rest arrives with a later read, and an
            // overlong one is dropped.
            if (lines_.put(buf[i]) == rig::LineSplitter::Event::line && !lines_.too_long()) on_line(lines_.text());
        }
        return true;
    }

private:
    rig::LineSplitter lines_;
};

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    const int parsed = parse_settings(argc, argv, settings);
    if (parsed != 0) return parsed < 0 ? 0 : parsed;

    // With the signal ignored, writing to a closed pipe fails with an error instead of ending the
    // process; the output callback throws and the summary is still printed.
    std::signal(SIGPIPE, SIG_IGN);
    // Done before the source is opened, so a signal sent from here on waits for the loop.
    const int sigfd = signal_descriptor();
    if (sigfd < 0) {
        message(std::string("cannot watch signals: ") + std::strerror(errno));
        return 1;
    }
    std::unique_ptr<rig::UdpPoseSender> udp;
    try {
        if (settings.udp) udp = std::make_unique<rig::UdpPoseSender>(settings.udp_target);
    } catch (const std::exception& e) {
        message(e.what());
        return 1;
    }
    Source source(settings);
    if (!source.open_first()) return 1;
    // Decides how LiveSession treats a bad line: a port, pipe or terminal skips it, a redirected
    // file stops. It has to be set before the session is built from these options.
    settings.stream.live = source.serial() || !is_regular_file(STDIN_FILENO);

    std::size_t udp_failures = 0;
    const auto output = [&](const rig::ReplaySample& s) {
        if (settings.csv) {
            const std::string line = rig::format_replay_row(s);
            // Flushed for each sample, because standard output into a pipe is otherwise buffered
            // in blocks and the reader would see orientations late and in bursts.
            if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0)
                throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(errno));
        }
        if (udp) {
            const rig::Orientation& o = s.orientation;
            rig::Pose p;
            p.yaw_deg = o.yaw * rig::kRadToDeg;
            p.pitch_deg = o.pitch * rig::kRadToDeg;
            p.roll_deg = o.roll * rig::kRadToDeg;
            // The counter is touched only when a send fails, and only the first failure is
            // reported. A lost datagram does not stop the stream.
            if (!udp->send(p) && udp_failures++ == 0)
                message(std::string("cannot send a pose datagram: ") + std::strerror(errno));
        }
    };
    const auto report = [&](const std::string& text) { message(text); };
    rig::LiveSession session(settings.stream, output, report);
    // Shared by SIGUSR1 and the typed command. A count of 0 in the message means that the centre
    // will be taken from the first sample to come.
    const auto recentre = [&] {
        session.recentre();
        if (!settings.quiet) message("re-centred after sample " + std::to_string(session.counts().samples_out));
    };

    int code = 0;
    // Without a serial port standard input carries the data, so it cannot carry commands.
    bool commands_open = source.serial();
    Commands commands;
    try {
        if (settings.csv) {
            const std::string header = rig::replay_header() + "\n";
            if (std::fwrite(header.data(), 1, header.size(), stdout) != header.size() || std::fflush(stdout) != 0)
                throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(errno));
        }
        bool running = true;
        while (running) {
            pollfd fds[3];
            nfds_t n = 0;
            fds[n++] = {sigfd, POLLIN, 0};
            // Index 3 means not polled: n is at most 3, so the "< n" tests below fail for it. With
            // the port gone and commands open, n is 2, commands_at is 1 and source_at is 3.
            const nfds_t source_at = source.fd() >= 0 ? n : 3;
            if (source.fd() >= 0) fds[n++] = {source.fd(), POLLIN, 0};
            const nfds_t commands_at = commands_open ? n : 3;
            if (commands_open) fds[n++] = {STDIN_FILENO, POLLIN, 0};
            // While the source is open there is nothing to do without an event, so the wait has no
            // limit; otherwise it ends at the next reopening attempt.
            const int timeout = source.fd() >= 0 ? -1 : source.wait_ms();
            // After an interrupted poll() the revents fields still hold the 0 they were set to
            // above, so the turn passes without reading.
            if (poll(fds, n, timeout) < 0 && errno != EINTR) throw std::runtime_error(std::strerror(errno));

            // Signals first: a signal sent before more input is acted on before it.
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info;
                // Empties the queue; the non-blocking read fails once no signal is left, which
                // ends the loop.
                while (read(sigfd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                    if (info.ssi_signo == SIGUSR1)
                        recentre();
                    else
                        running = false;
                }
                // Leaves without reading waiting input and without finish(), so an unfinished line
                // is dropped when the stream is stopped by a signal.
                if (!running) break;
            }
            // Tests for any event, not just POLLIN, because a hang-up must be read as well. The
            // false that read() then returns takes standard input out of later polls, which would
            // otherwise return at once each time.
            if (commands_at < n && fds[commands_at].revents) {
                commands_open = commands.read([&](const std::string& line) {
                    // split_fields() returns at least one field, so element 0 exists even for an
                    // empty line, which is then passed over in silence.
                    const std::string word = rig::split_fields(line)[0];  // trimmed
                    if (word == "recenter" || word == "recentre")
                        recentre();
                    else if (!word.empty())
                        message("unknown command " + rig::quote_field(line) + " (recenter is known)");
                });
            }
            if (source_at < n && fds[source_at].revents) {
                char buf[4096];
                const ssize_t got = read(source.fd(), buf, sizeof buf);
                // One arrival time for the whole block; with --clock the session itself keeps the
                // stamps of its lines apart.
                const double now = monotonic_seconds();
                if (got > 0) {
                    session.feed(buf, static_cast<std::size_t>(got), now);
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    // Saved at once, because the calls below may change errno before the reason is
                    // printed.
                    const int e = got == 0 ? 0 : errno;
                    if (!source.serial()) {
                        // The end of standard input completes the last line, even without a line
                        // end, and then ends the loop.
                        session.finish(now);
                        running = false;
                    } else {
                        // The start of a line cut off by the loss must not be joined to the first
                        // bytes after reopening.
                        session.drop_partial_line();
                        source.lost(e == 0 ? "end of input" : std::strerror(e));
                    }
                }
            }
            // Placed at the end of the turn, so a port reopened here is polled in the next one.
            // Right after a loss the deadline is a second away and this returns at once.
            if (source.serial() && source.fd() < 0) source.try_reopen();
        }
    } catch (const rig::CsvError& e) {
        // Errors end the loop but not the program: control goes on to the summary, and the exit
        // code becomes 1.
        message(std::string("error: ") + e.what());
        code = 1;
    } catch (const std::exception& e) {
        message(std::string("error: ") + e.what());
        code = 1;
    }
    // Printed after a normal end and after an error alike, also with --quiet, so the counts show
    // how far the stream came.
    const rig::StreamCounts& c = session.counts();
    std::fprintf(stderr, "orvo_stream: %zu samples in, %zu samples out, %zu lines skipped\n", c.samples_in,
                 c.samples_out, c.lines_skipped);
    return code;
}
