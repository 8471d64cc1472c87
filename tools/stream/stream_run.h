// What the live loop runs around the session: each sample as a CSV line
// and a pose datagram, the messages about them, and re-centring.
#ifndef RIG_STREAM_RUN_H
#define RIG_STREAM_RUN_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "live_stream.h"
#include "stream_cli.h"
#include "udp_pose.h"

namespace rig {

// The pose sender the settings ask for (null without --udp); false after
// saying why it cannot be made.
bool open_pose_sender(const StreamSettings& settings, std::unique_ptr<UdpPoseSender>& udp);

class StreamRun {
public:
    // One CSV line to the platform's output; false when it was dropped.
    using PushLine = std::function<bool(const std::string& line)>;
    // How many lines were dropped so far.
    using Dropped = std::function<std::size_t()>;

    // udp may be null (no datagrams); without settings.csv nothing is pushed.
    StreamRun(const StreamSettings& settings, UdpPoseSender* udp, PushLine push, Dropped dropped);

    LiveSession& session() { return session_; }
    // The CSV header line.
    void write_header();
    // The last sample's attitude becomes the centre, said unless quiet.
    void recentre();

private:
    void write_csv(const std::string& line);
    void output(const ReplaySample& s);

    const StreamSettings& settings_;
    UdpPoseSender* udp_;
    PushLine push_;
    Dropped dropped_;
    std::size_t udp_failures_ = 0;
    LiveSession session_;
};

}  // namespace rig

#endif
