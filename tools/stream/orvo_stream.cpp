// orvo_stream: a live sensor stream (standard input or a serial port)
// through the caller core on the 125 Hz grid; each orientation goes out as soon as
// it exists, as a CSV line and as a UDP pose datagram. The POSIX live loop:
// poll over the input, the commands, the output and a signal descriptor.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "csv_io.h"
#include "live_stream.h"
#include "output_file.h"
#include "output_queue.h"
#include "serial_port.h"
#include "stream_cli.h"
#include "stream_run.h"
#include "udp_pose.h"

namespace {

double monotonic_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

using Settings = rig::StreamSettings;

void message(const std::string& text) { rig::stream_message(text); }

// The stream's input: standard input, or a serial port that may come and go.
class Source {
public:
    explicit Source(const Settings& s) : serial_(s.serial), baud_(s.baud) {}
    bool serial() const { return !serial_.empty(); }
    int fd() const { return fd_; }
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
    void lost(const char* why) {
        close(fd_);
        fd_ = -1;
        message(serial_ + " is gone (" + why + "); reopening every second");
        next_try_ = monotonic_seconds() + 1.0;
    }
    // While gone: milliseconds until the next attempt.
    int wait_ms() const {
        const double left = next_try_ - monotonic_seconds();
        return left <= 0.0 ? 0 : static_cast<int>(left * 1000.0) + 1;
    }
    bool try_reopen() {
        if (wait_ms() > 0) return false;
        fd_ = rig::open_serial_port(serial_, baud_);
        if (fd_ < 0) {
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
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // EIO: a terminal that another process group holds just now.
        if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EIO;
        if (n == 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (lines_.put(buf[i]) == rig::LineSplitter::Event::line && !lines_.too_long()) on_line(lines_.text());
        }
        return true;
    }

private:
    rig::LineSplitter lines_;
};

// Descriptors 0, 1 and 2 found closed are opened on /dev/null, so that no
// descriptor opened later (the signal descriptor, a port) takes their place
// and is mistaken for them. Returns which were closed.
std::array<bool, 3> open_missing_standard_descriptors() {
    std::array<bool, 3> closed{};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed[static_cast<std::size_t>(fd)] = true;
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return closed;
}

// False while fd is a terminal whose foreground is another process group
// (started with & from a shell): reading it then would stop this process.
bool may_read(int fd) {
    if (!isatty(fd)) return true;
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 || foreground == getpgrp();
}

// CSV held for a standard output that does not keep up: about 20 s of it.
constexpr std::size_t kHeldCsvBytes = 256 * 1024;
// At the end of input, held CSV is given this long to go out while the reader makes no progress.
constexpr double kFinalDrainSeconds = 2.0;
// Bytes read together and stamped as one arrival at most.
constexpr std::size_t kMaxBatchBytes = 1024 * 1024;

// What one wake-up finds on a descriptor: the bytes there now (reads go on
// while poll says more is waiting, up to the buffer's size), and whether the
// input ended or failed after them.
struct Batch {
    std::size_t bytes = 0;
    bool end = false;
    int error = 0;
};

Batch read_available(int fd, std::vector<char>& buffer) {
    Batch b;
    while (b.bytes < buffer.size()) {
        const std::size_t want = std::min<std::size_t>(64 * 1024, buffer.size() - b.bytes);
        const ssize_t got = read(fd, buffer.data() + b.bytes, want);
        if (got > 0) {
            b.bytes += static_cast<std::size_t>(got);
            pollfd more{fd, POLLIN, 0};
            if (poll(&more, 1, 0) <= 0 || !(more.revents & (POLLIN | POLLHUP | POLLERR))) break;
            continue;
        }
        if (got == 0) {
            b.end = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && !(errno == EIO && !may_read(fd))) {
            b.error = errno;
        }
        break;
    }
    return b;
}

// At the end: held CSV goes out while the reader takes it, until a signal
// comes or (patient false) the reader takes nothing for kFinalDrainSeconds;
// the rest is dropped.
void drain_output(rig::OutputQueue& out, int sigfd, bool patient) {
    double last_progress = monotonic_seconds();
    while (out.pending()) {
        const int left_ms = static_cast<int>((last_progress + kFinalDrainSeconds - monotonic_seconds()) * 1000.0);
        if (!patient && left_ms <= 0) break;
        pollfd fds[2] = {{out.fd(), POLLOUT, 0}, {sigfd, POLLIN, 0}};
        if (poll(fds, 2, patient ? -1 : left_ms) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) break;
        if (fds[0].revents) {
            const std::size_t before = out.held_bytes();
            out.write_some();
            if (out.held_bytes() != before) last_progress = monotonic_seconds();
        }
    }
    out.drop_held();
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    const int parsed = rig::parse_stream_settings(argc, argv, settings);
    if (parsed != 0) return parsed < 0 ? 0 : parsed;

    const std::array<bool, 3> closed = open_missing_standard_descriptors();
    if (settings.serial.empty() && closed[0]) {
        message("error: standard input is closed");
        return 1;
    }
    if (settings.csv && closed[1]) {
        message("error: standard output is closed (--csv - writes no CSV)");
        return 1;
    }
    if (settings.serial.empty() && settings.csv && rig::same_regular_file(STDIN_FILENO, STDOUT_FILENO)) {
        message("standard input and standard output are the same file: the stream would destroy the recording");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A read of a terminal held by another process group fails (EIO) instead of stopping the process.
    std::signal(SIGTTIN, SIG_IGN);
    const int sigfd = signal_descriptor();
    if (sigfd < 0) {
        message(std::string("cannot watch signals: ") + std::strerror(errno));
        return 1;
    }
    std::unique_ptr<rig::UdpPoseSender> udp;
    if (!rig::open_pose_sender(settings, udp)) return 1;
    Source source(settings);
    if (!source.open_first()) return 1;
    settings.stream.live = source.serial() || !is_regular_file(STDIN_FILENO);

    // A replayed file's CSV is all kept (reading waits while it is held up);
    // a live stream's beyond the bound is dropped.
    rig::OutputQueue csv_out(STDOUT_FILENO, !settings.stream.live, kHeldCsvBytes);
    rig::StreamRun run(
        settings, udp.get(), [&](const std::string& line) { return csv_out.push(line); },
        [&] { return csv_out.dropped(); });
    rig::LiveSession& session = run.session();
    const auto recentre = [&] { run.recentre(); };

    int code = 0;
    bool commands_open = source.serial() && !closed[0];
    Commands commands;
    std::vector<char> buffer(kMaxBatchBytes);
    bool drain = false;
    try {
        run.write_header();
        bool running = true;
        while (running) {
            // Standard input that is a terminal held by another process
            // group is left alone and looked at again each second.
            const bool stdin_ours = may_read(STDIN_FILENO);
            bool stdin_waits = false;
            pollfd fds[4];
            nfds_t n = 0;
            fds[n++] = {sigfd, POLLIN, 0};
            nfds_t source_at = 4, commands_at = 4, out_at = 4;
            if (source.fd() >= 0 && (source.serial() || stdin_ours) && !(csv_out.full() && !settings.stream.live)) {
                source_at = n;
                fds[n++] = {source.fd(), POLLIN, 0};
            }
            stdin_waits = !stdin_ours && (commands_open || !source.serial());
            if (commands_open && stdin_ours) {
                commands_at = n;
                fds[n++] = {STDIN_FILENO, POLLIN, 0};
            }
            if (csv_out.pending()) {
                out_at = n;
                fds[n++] = {csv_out.fd(), POLLOUT, 0};
            }
            int timeout = source.fd() >= 0 ? -1 : source.wait_ms();
            if (stdin_waits) timeout = timeout < 0 ? 1000 : std::min(timeout, 1000);
            if (poll(fds, n, timeout) < 0 && errno != EINTR) throw std::runtime_error(std::strerror(errno));

            // Signals first: a signal sent before more input is acted on before it.
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info;
                while (read(sigfd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                    if (info.ssi_signo == SIGUSR1)
                        recentre();
                    else
                        running = false;
                }
                if (!running) break;
            }
            if (out_at < n && fds[out_at].revents) csv_out.write_some();
            if (commands_at < n && fds[commands_at].revents) {
                commands_open = commands.read([&](const std::string& line) { rig::stream_command(line, recentre); });
            }
            if (source_at < n && fds[source_at].revents) {
                const Batch got = read_available(source.fd(), buffer);
                const double now = monotonic_seconds();
                if (got.bytes > 0) session.feed(buffer.data(), got.bytes, now);
                if (got.end || got.error != 0) {
                    if (!source.serial()) {
                        if (got.error != 0)
                            throw std::runtime_error(std::string("cannot read standard input: ") +
                                                     std::strerror(got.error));
                        session.finish(now);
                        running = false;
                        drain = true;
                    } else {
                        session.drop_partial_line();
                        source.lost(got.end ? "end of input" : std::strerror(got.error));
                    }
                }
            }
            if (source.serial() && source.fd() < 0) source.try_reopen();
        }
        if (drain)
            drain_output(csv_out, sigfd, !settings.stream.live);
        else
            csv_out.write_some();
    } catch (const rig::CsvError& e) {
        message(std::string("error: ") + e.what());
        code = 1;
    } catch (const std::exception& e) {
        message(std::string("error: ") + e.what());
        code = 1;
    }
    csv_out.drop_held();
    rig::print_stream_summary(session.counts(), csv_out.dropped());
    return code;
}
