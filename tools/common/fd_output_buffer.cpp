/*
 * Collects stream output in a fixed buffer and writes it to the descriptor when the buffer fills,
 * on a flush or on close(). The first error sticks until attach() and stops further writing.
 */
#include "fd_output_buffer.h"

#include <cerrno>

#include <unistd.h>

namespace rig {

FdOutputBuffer::FdOutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

// Closes without writing; call close() first to send buffered bytes and learn of errors.
FdOutputBuffer::~FdOutputBuffer() {
    if (fd_ >= 0) ::close(fd_);
}

void FdOutputBuffer::attach(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    error_ = 0;
    setp(buffer_, buffer_ + sizeof buffer_);
}

bool FdOutputBuffer::drain() {
    const char* p = pbase();
    const char* const end = pptr();
    while (p < end && error_ == 0) {
        const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(end - p));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            break;
        }
        p += n;
    }
    // Emptied after a failure too, so the unsent bytes are dropped.
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
    if (fd_ < 0 || !drain()) return traits_type::eof();
    // An eof argument asks only for the flush, and not_eof reports its success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int FdOutputBuffer::sync() { return fd_ >= 0 && drain() ? 0 : -1; }

bool FdOutputBuffer::close() {
    if (fd_ < 0) return error_ == 0;
    drain();
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return error_ == 0;
}

}  // namespace rig
