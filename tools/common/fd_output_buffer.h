// A stream buffer that writes to a file descriptor it owns, keeping the
// errno of the first failed write or close.
#ifndef RIG_FD_OUTPUT_BUFFER_H
#define RIG_FD_OUTPUT_BUFFER_H

#include <streambuf>

namespace rig {

class FdOutputBuffer : public std::streambuf {
public:
    FdOutputBuffer();
    ~FdOutputBuffer() override;
    FdOutputBuffer(const FdOutputBuffer&) = delete;
    FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

    // Takes ownership of fd (closing any earlier one unwritten).
    void attach(int fd);
    // Writes what is buffered and closes; false on failure (error() says why).
    bool close();
    bool is_open() const { return fd_ >= 0; }
    // errno of the first failure, 0 if none.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();

    int fd_ = -1;
    int error_ = 0;
    char buffer_[64 * 1024];
};

}  // namespace rig

#endif
