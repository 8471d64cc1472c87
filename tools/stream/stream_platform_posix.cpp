// orvo_stream on POSIX: one poll over the input, the commands, the output
// and a signal descriptor brings the live loop its events.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_file.h"
#include "output_queue.h"
#include "serial_port.h"
#include "stream_loop.h"

namespace {

double monotonic_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The stream's input: standard input, or a serial port that may come and go.
class Source {
public:
    bool serial() const { return !serial_.empty(); }
    int fd() const { return fd_; }
    bool open(const rig::StreamSettings& s, std::string& why) {
        serial_ = s.serial;
        baud_ = s.baud;
        if (!serial()) {
            fd_ = STDIN_FILENO;
            return true;
        }
        fd_ = rig::open_serial_port(serial_, baud_);
        if (fd_ < 0) why = std::strerror(errno);
        return fd_ >= 0;
    }
    void lost() {
        close(fd_);
        fd_ = -1;
        next_try_ = monotonic_seconds() + 1.0;
    }
    // While gone: milliseconds until the next attempt.
    int wait_ms() const {
        const double left = next_try_ - monotonic_seconds();
        return left <= 0.0 ? 0 : static_cast<int>(left * 1000.0) + 1;
    }
    // True when the port is back.
    bool try_reopen() {
        if (wait_ms() > 0) return false;
        fd_ = rig::open_serial_port(serial_, baud_);
        if (fd_ < 0) {
            next_try_ = monotonic_seconds() + 1.0;
            return false;
        }
        return true;
    }

private:
    std::string serial_;
    long baud_ = 0;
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

// Bytes typed on standard input while a serial port is read, added to
// typed; false at end of input.
bool read_commands(std::string& typed) {
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    // EIO: a terminal that another process group holds just now.
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EIO;
    if (n == 0) return false;
    typed.append(buf, static_cast<std::size_t>(n));
    return true;
}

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

class PosixPlatform final : public rig::StreamPlatform {
public:
    bool input_closed() override { return closed()[0]; }
    bool output_closed() override { return closed()[1]; }
    bool input_is_output() override { return rig::same_regular_file(STDIN_FILENO, STDOUT_FILENO); }
    bool watch_requests(std::string& why) override {
        std::signal(SIGPIPE, SIG_IGN);
        // A read of a terminal held by another process group fails (EIO) instead of stopping the process.
        std::signal(SIGTTIN, SIG_IGN);
        sigfd_ = signal_descriptor();
        if (sigfd_ < 0) why = std::string("cannot watch signals: ") + std::strerror(errno);
        return sigfd_ >= 0;
    }
    bool open_input(const rig::StreamSettings& settings, std::string& why) override {
        if (!source_.open(settings, why)) return false;
        commands_open_ = source_.serial() && !closed()[0];
        return true;
    }
    bool input_is_file() override { return is_regular_file(STDIN_FILENO); }
    void open_output(bool, bool lossless) override {
        lossless_ = lossless;
        out_ = std::make_unique<rig::OutputQueue>(STDOUT_FILENO, lossless, kHeldCsvBytes);
    }
    bool push_line(const std::string& line) override { return out_->push(line); }
    std::size_t dropped_lines() override { return out_->dropped(); }
    bool start() override { return true; }
    rig::StreamEvent next() override {
        while (events_.empty()) wake();
        rig::StreamEvent e = std::move(events_.front());
        events_.pop_front();
        return e;
    }
    void finish_output(bool end_of_input, bool patient) override {
        if (end_of_input)
            drain_output(*out_, sigfd_, patient);
        else
            out_->write_some();
    }
    void abandon_output() override { out_->drop_held(); }

private:
    const std::array<bool, 3>& closed() {
        if (!standard_checked_) closed_ = open_missing_standard_descriptors();
        standard_checked_ = true;
        return closed_;
    }

    void add(rig::StreamEvent::Kind kind, std::string bytes = {}, double arrival_s = 0.0, std::string why = {}) {
        events_.push_back({kind, std::move(bytes), arrival_s, std::move(why)});
    }

    // One poll: what it finds becomes events, signals first, so that a signal
    // sent before more input is acted on before it.
    void wake() {
        // Standard input that is a terminal held by another process
        // group is left alone and looked at again each second.
        const bool stdin_ours = may_read(STDIN_FILENO);
        pollfd fds[4];
        nfds_t n = 0;
        fds[n++] = {sigfd_, POLLIN, 0};
        nfds_t source_at = 4, commands_at = 4, out_at = 4;
        if (source_.fd() >= 0 && (source_.serial() || stdin_ours) && !(out_->full() && lossless_)) {
            source_at = n;
            fds[n++] = {source_.fd(), POLLIN, 0};
        }
        const bool stdin_waits = !stdin_ours && (commands_open_ || !source_.serial());
        if (commands_open_ && stdin_ours) {
            commands_at = n;
            fds[n++] = {STDIN_FILENO, POLLIN, 0};
        }
        if (out_->pending()) {
            out_at = n;
            fds[n++] = {out_->fd(), POLLOUT, 0};
        }
        int timeout = source_.fd() >= 0 ? -1 : source_.wait_ms();
        if (stdin_waits) timeout = timeout < 0 ? 1000 : std::min(timeout, 1000);
        if (poll(fds, n, timeout) < 0 && errno != EINTR) throw std::runtime_error(std::strerror(errno));

        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            bool stop = false;
            while (read(sigfd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo == SIGUSR1)
                    add(rig::StreamEvent::Kind::recentre);
                else
                    stop = true;
            }
            if (stop) {
                add(rig::StreamEvent::Kind::stop);
                return;
            }
        }
        if (out_at < n && fds[out_at].revents) out_->write_some();
        if (commands_at < n && fds[commands_at].revents) {
            std::string typed;
            commands_open_ = read_commands(typed);
            if (!typed.empty()) add(rig::StreamEvent::Kind::command, std::move(typed));
        }
        if (source_at < n && fds[source_at].revents) {
            const Batch got = read_available(source_.fd(), buffer_);
            const double now = monotonic_seconds();
            if (got.bytes > 0) add(rig::StreamEvent::Kind::data, std::string(buffer_.data(), got.bytes), now);
            if (got.end || got.error != 0) {
                if (!source_.serial()) {
                    if (got.error != 0)
                        add(rig::StreamEvent::Kind::error, {}, now, std::strerror(got.error));
                    else
                        add(rig::StreamEvent::Kind::end, {}, now);
                } else {
                    source_.lost();
                    add(rig::StreamEvent::Kind::lost, {}, now, got.end ? "end of input" : std::strerror(got.error));
                }
            }
        }
        if (source_.serial() && source_.fd() < 0 && source_.try_reopen()) add(rig::StreamEvent::Kind::reopened);
    }

    bool standard_checked_ = false;
    std::array<bool, 3> closed_{};
    int sigfd_ = -1;
    Source source_;
    bool commands_open_ = false;
    bool lossless_ = false;
    std::unique_ptr<rig::OutputQueue> out_;
    std::vector<char> buffer_ = std::vector<char>(kMaxBatchBytes);
    std::deque<rig::StreamEvent> events_;
};

}  // namespace

int main(int argc, char** argv) {
    PosixPlatform platform;
    return rig::run_stream(argc, argv, platform);
}
