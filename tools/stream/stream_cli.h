// orvo_stream's command line, messages and summary, the same on every
// platform; the live loop (stream_loop.*) runs around them on what each
// platform's input brings.
#ifndef RIG_STREAM_CLI_H
#define RIG_STREAM_CLI_H

#include <cstddef>
#include <functional>
#include <string>

#include "live_stream.h"
#include "serial_port.h"
#include "udp_pose.h"

namespace rig {

struct StreamSettings {
    StreamOptions stream;
    std::string serial;
    long baud = kDefaultBaud;
    bool udp = false;
    UdpTarget udp_target;
    bool csv = true;
    bool quiet = false;
};

// Returns 0 to go on, -1 after --help or --version (exit code 0), or the
// exit code of a usage error (reported on standard error).
int parse_stream_settings(int argc, char** argv, StreamSettings& s);

// "orvo_stream: TEXT" on standard error.
void stream_message(const std::string& text);

// The pose datagram of one sample (degrees; no position).
Pose stream_pose(const ReplaySample& s);

// A line typed while a serial port is read: "recenter" (or "recentre")
// calls recentre; anything else but a blank line is reported.
void stream_command(const std::string& line, const std::function<void()>& recentre);

// The last line on standard error.
void print_stream_summary(const StreamCounts& c, std::size_t csv_dropped);

}  // namespace rig

#endif
