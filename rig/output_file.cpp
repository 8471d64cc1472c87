/*
 * Writes a file under a temporary name beside the target and renames it over the target on commit,
 * so a run that stops early leaves an earlier file as it was. A target that exists and is not a
 * regular file, such as a pipe or device, is written directly. An object destroyed without a
 * commit removes its partial file; on SIGINT or SIGTERM the handler does so through partial_path,
 * which holds one path at a time.
 */
#include "output_file.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace rig {

namespace {

// The partial file to remove on a signal; written only outside handlers,
// with the signals blocked meanwhile.
char partial_path[4096];
volatile std::sig_atomic_t partial_set = 0;

void set_partial(const std::string& path) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    // A signal during the copy stays pending until the mask is restored, so the handler cannot
    // unlink a half-written name.
    sigprocmask(SIG_BLOCK, &block, &old);
    partial_set = 0;
    // The terminator needs a byte too, so 4095 characters is the longest path recorded; an empty
    // path just clears the record.
    if (!path.empty() && path.size() < sizeof partial_path) {
        std::memcpy(partial_path, path.c_str(), path.size() + 1);
        partial_set = 1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

extern "C" void remove_partial_and_die(int sig) {
    if (partial_set) unlink(partial_path);
    // With the default action back, raising the signal again ends the process by that signal, and
    // its parent sees the true cause.
    std::signal(sig, SIG_DFL);
    raise(sig);
}

bool is_existing_non_regular(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string reason() { return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string(); }

}  // namespace

AtomicOutputFile::AtomicOutputFile(std::string path) : path_(std::move(path)), direct_(is_existing_non_regular(path_)) {
    if (direct_) {
        out_.open(path_, std::ios::out | std::ios::binary);
        if (!out_) throw std::runtime_error("cannot open " + path_ + reason());
        return;
    }
    temp_ = path_ + ".partial";
    // The name goes in before the open: recorded afterwards, a signal in between would leave the
    // file behind.
    set_partial(temp_);
    errno = 0;
    out_.open(temp_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) {
        set_partial("");
        throw std::runtime_error("cannot create " + temp_ + reason());
    }
}

AtomicOutputFile::~AtomicOutputFile() {
    if (committed_ || direct_) return;
    out_.close();
    std::remove(temp_.c_str());
    set_partial("");
}

void AtomicOutputFile::check_written() {
    if (!out_) throw std::runtime_error("cannot write " + (direct_ ? path_ : temp_) + reason());
}

void AtomicOutputFile::commit() {
    errno = 0;
    out_.flush();
    check_written();
    out_.close();
    if (out_.fail()) throw std::runtime_error("cannot write " + (direct_ ? path_ : temp_) + reason());
    committed_ = true;
    if (direct_) return;
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        // Lets the destructor remove the temporary file, which a failed rename leaves in place.
        committed_ = false;
        throw std::runtime_error("cannot rename " + temp_ + " to " + path_ + reason());
    }
    set_partial("");
}

void remove_partial_file_on_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = remove_partial_and_die;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Compares device and inode, so two spellings of a path or two links to one file match; a path
// that stat fails on matches nothing.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file_as_descriptor(const std::string& path, int fd) {
    struct stat sa, sb;
    return stat(path.c_str(), &sa) == 0 && fstat(fd, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace rig
