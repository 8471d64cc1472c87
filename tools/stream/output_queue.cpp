/*
 * Sends lines to a descriptor without waiting for its reader. The constructor picks the way of
 * writing, push appends a line to held_, and write_some sends from sent_ onwards until the
 * descriptor takes no more. Bytes of held_ before sent_ are already written and the rest are
 * pending; the size checks and drop_held rely on that split. For a regular file, or when fstat
 * fails, push writes straight through and holds nothing.
 */
#include "output_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rig {

namespace {

[[noreturn]] void write_failed(int error) {
    throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(error));
}

}  // namespace

OutputQueue::OutputQueue(int fd, bool lossless, std::size_t max_bytes)
    : fd_(fd), lossless_(lossless), max_bytes_(max_bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
        blocking_ = true;  // a regular file never holds a writer up for long
        return;
    }
    // A pipe, FIFO or terminal opened anew is a description of our own.
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        own_fd_ = open(link.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (own_fd_ >= 0) {
            struct stat again;
            // The reopened path counts only if it leads to the same device and inode; otherwise
            // lines would go somewhere other than fd.
            if (fstat(own_fd_, &again) == 0 && again.st_dev == st.st_dev && again.st_ino == st.st_ino &&
                again.st_rdev == st.st_rdev) {
                fd_ = own_fd_;
                return;
            }
            close(own_fd_);
            own_fd_ = -1;
        }
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) restore_flags_ = flags;
}

OutputQueue::~OutputQueue() {
    if (own_fd_ >= 0) close(own_fd_);
    if (restore_flags_ >= 0) fcntl(fd_, F_SETFL, restore_flags_);
}

void OutputQueue::write_all(const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) write_failed(errno);
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

bool OutputQueue::push(const std::string& line) {
    if (blocking_) {
        write_all(line.data(), line.size());
        return true;
    }
    if (sent_ == held_.size()) {
        held_.clear();
        sent_ = 0;
    }
    // Only unsent bytes count: with a bound of 10 and 7 pending, a 3-byte line is held and a
    // 4-byte one is dropped.
    if (!lossless_ && held_.size() - sent_ + line.size() > max_bytes_) {
        ++dropped_;
        return false;
    }
    // Erasing moves the unsent rest to the front, so it waits until more than max_bytes_ written
    // bytes have piled up.
    if (sent_ > max_bytes_) {  // keep the buffer from creeping
        held_.erase(0, sent_);
        sent_ = 0;
    }
    held_ += line;
    write_some();
    return true;
}

void OutputQueue::write_some() {
    while (sent_ < held_.size()) {
        const ssize_t w = ::write(fd_, held_.data() + sent_, held_.size() - sent_);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (w < 0) write_failed(errno);
        sent_ += static_cast<std::size_t>(w);
    }
}

void OutputQueue::drop_held() {
    // Counts line ends from sent_ on: "a\nb\n" with one byte sent still has two, so the
    // half-written line counts as well.
    dropped_ +=
        static_cast<std::size_t>(std::count(held_.begin() + static_cast<std::ptrdiff_t>(sent_), held_.end(), '\n'));
    held_.clear();
    sent_ = 0;
}

}  // namespace rig
