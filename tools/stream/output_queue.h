// Lines for a descriptor whose reader may stop reading (a pipe, a terminal):
// written without ever blocking and held up to a bound; beyond it a lossy
// queue drops lines whole and counts them, a lossless one keeps them (its
// user stops making more while full()).
#ifndef RIG_OUTPUT_QUEUE_H
#define RIG_OUTPUT_QUEUE_H

#include <cstddef>
#include <string>

namespace rig {

class OutputQueue {
public:
    // Non-blocking writes to fd go through a description of its own where
    // the system gives one (so others sharing fd keep their blocking
    // writes), else through fd with O_NONBLOCK set until destruction.
    OutputQueue(int fd, bool lossless, std::size_t max_bytes);
    ~OutputQueue();
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    // One whole line (with its '\n'); false if it was dropped. Throws
    // std::runtime_error on a write error.
    bool push(const std::string& line);
    // Writes what the descriptor takes now. Throws as push.
    void write_some();

    // The descriptor to poll for POLLOUT while pending().
    int fd() const { return fd_; }
    bool pending() const { return sent_ < held_.size(); }
    std::size_t held_bytes() const { return held_.size() - sent_; }
    bool full() const { return held_bytes() >= max_bytes_; }
    // Lines dropped: refused by push, and those still held at drop_held().
    std::size_t dropped() const { return dropped_; }
    // Gives up what is still held (counted as dropped, a line partly
    // written too).
    void drop_held();

private:
    void write_all(const char* data, std::size_t n);

    int fd_;
    int own_fd_ = -1;
    int restore_flags_ = -1;
    bool blocking_ = false;
    bool lossless_;
    std::size_t max_bytes_;
    std::string held_;
    std::size_t sent_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace rig

#endif
