#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rig {

namespace {

// The partial file to remove on a signal; written only outside handlers,
// with the signals blocked meanwhile.
char partial_path[4096];
volatile std::sig_atomic_t partial_set = 0;

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGINT);
        sigaddset(&block, SIGTERM);
        sigprocmask(SIG_BLOCK, &block, &old_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

void set_partial(const std::string& path) {
    const SignalsBlocked blocked;
    partial_set = 0;
    if (!path.empty() && path.size() < sizeof partial_path) {
        std::memcpy(partial_path, path.c_str(), path.size() + 1);
        partial_set = 1;
    }
}

// Eight letters or digits, different in every call and process.
std::string random_name() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long long counter = 0;
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        unsigned long long x = static_cast<unsigned long long>(ts.tv_nsec) ^
                               (static_cast<unsigned long long>(getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : bytes) {
            x ^= x >> 29;
            x *= 0xBF58476D1CE4E5B9ull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string name;
    for (const unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
    return name;
}

// Creates "<path>.<random>.partial" exclusively (never through a link);
// the descriptor, or -1 with errno set.
int create_partial(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = path + "." + random_name() + ".partial";
        const SignalsBlocked blocked;
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp = name;
            set_partial(temp);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

extern "C" void remove_partial_and_die(int sig) {
    if (partial_set) unlink(partial_path);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

bool is_existing_non_regular(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string reason_of(int error) { return error != 0 ? std::string(": ") + std::strerror(error) : std::string(); }
std::string reason() { return reason_of(errno); }

}  // namespace

AtomicOutputFile::AtomicOutputFile(std::string path, bool replace)
    : path_(std::move(path)), replace_(replace), direct_(replace && is_existing_non_regular(path_)), out_(&buffer_) {
    errno = 0;
    if (direct_) {
        const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open " + path_ + reason());
        buffer_.attach(fd);
        return;
    }
    const int fd = create_partial(path_, temp_);
    if (fd < 0) throw std::runtime_error("cannot create a file beside " + path_ + reason());
    buffer_.attach(fd);
}

AtomicOutputFile::~AtomicOutputFile() {
    buffer_.close();
    if (committed_ || direct_) return;
    unlink(temp_.c_str());
    set_partial("");
}

void AtomicOutputFile::check_written() {
    if (!out_ || buffer_.error() != 0)
        throw std::runtime_error("cannot write " + (direct_ ? path_ : temp_) + reason_of(buffer_.error()));
}

void AtomicOutputFile::commit() {
    out_.flush();
    check_written();
    if (!buffer_.close())
        throw std::runtime_error("cannot write " + (direct_ ? path_ : temp_) + reason_of(buffer_.error()));
    if (direct_) {
        committed_ = true;
        return;
    }
    errno = 0;
    if (replace_) {
        if (std::rename(temp_.c_str(), path_.c_str()) != 0)
            throw std::runtime_error("cannot rename " + temp_ + " to " + path_ + reason());
    } else {
        move_no_replace();
    }
    committed_ = true;
    set_partial("");
}

void AtomicOutputFile::move_no_replace() {
    // Either call fails with EEXIST when anything is at the target, a
    // dangling link included; the check and the move are one step.
    if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        if (errno == EEXIST) throw OutputExists(path_ + " exists");
        throw std::runtime_error("cannot rename " + temp_ + " to " + path_ + reason());
    }
    // A file system without that rename: a new name for the file, made only
    // where none is, then the partial name goes.
    if (link(temp_.c_str(), path_.c_str()) != 0) {
        if (errno == EEXIST) throw OutputExists(path_ + " exists");
        throw std::runtime_error("cannot link " + temp_ + " to " + path_ + reason());
    }
    unlink(temp_.c_str());
}

void remove_partial_file_on_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = remove_partial_and_die;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file_as_descriptor(const std::string& path, int fd) {
    struct stat sa, sb;
    return stat(path.c_str(), &sa) == 0 && fstat(fd, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_regular_file(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace rig
