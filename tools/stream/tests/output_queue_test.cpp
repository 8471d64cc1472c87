// The CSV queue of a live stream on a pipe whose reader has stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>

#include "output_queue.h"

namespace rig {
namespace {

class StoppedReader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
    void TearDown() override {
        for (const int fd : fds_)
            if (fd >= 0) close(fd);
    }
    // Everything the pipe holds now.
    std::string drain() {
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        std::string got;
        char buf[65536];
        ssize_t n;
        while ((n = read(fds_[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
        return got;
    }
    int fds_[2] = {-1, -1};
};

const std::string kLine = std::string(99, 'x') + "\n";

TEST_F(StoppedReader, LossyQueueHoldsUpToItsBoundThenDropsWholeLines) {
    OutputQueue q(fds_[1], false, 10000);
    int taken = 0;
    for (int i = 0; i < 5000; ++i) taken += q.push(kLine) ? 1 : 0;  // never blocks
    EXPECT_EQ(static_cast<std::size_t>(5000 - taken), q.dropped());
    EXPECT_GT(q.dropped(), 0u);
    EXPECT_LE(q.held_bytes(), 10000u);
    EXPECT_TRUE(q.pending());
    // The reader comes back: what was held goes out, then nothing is lost.
    std::string got = drain();
    q.write_some();
    got += drain();
    EXPECT_FALSE(q.pending());
    EXPECT_EQ(got.size(), static_cast<std::size_t>(taken) * kLine.size());
    // Held lines given up are counted, a partly written one too.
    for (int i = 0; i < 5000 && q.push(kLine); ++i) {
    }
    const std::size_t before = q.dropped();
    const std::size_t held_lines = (q.held_bytes() + kLine.size() - 1) / kLine.size();
    q.drop_held();
    EXPECT_EQ(q.dropped(), before + held_lines);
    EXPECT_FALSE(q.pending());
}

TEST_F(StoppedReader, LosslessQueueKeepsEverythingAndSaysWhenFull) {
    OutputQueue q(fds_[1], true, 10000);
    int pushed = 0;
    while (!q.full()) {
        ASSERT_TRUE(q.push(kLine));
        ++pushed;
    }
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(q.push(kLine));  // past the bound: still kept
    pushed += 100;
    EXPECT_EQ(q.dropped(), 0u);
    std::string got;
    while (q.pending()) {
        got += drain();
        q.write_some();
    }
    got += drain();
    EXPECT_EQ(got.size(), static_cast<std::size_t>(pushed) * kLine.size());
}

TEST_F(StoppedReader, ClosedReaderIsAWriteError) {
    close(fds_[0]);
    fds_[0] = -1;
    const auto old = std::signal(SIGPIPE, SIG_IGN);  // as orvo_stream does
    OutputQueue q(fds_[1], false, 10000);
    EXPECT_THROW(q.push(kLine), std::runtime_error);
    std::signal(SIGPIPE, old);
}

}  // namespace
}  // namespace rig
