// orvo_stream's live loop, the same on every system: the checks before it,
// the session fed with what the platform brings in the order it came, the
// messages, the end and the summary. Each system gives its input, clock,
// signals and CSV output through StreamPlatform.
#ifndef RIG_STREAM_LOOP_H
#define RIG_STREAM_LOOP_H

#include <cstddef>
#include <string>

#include "stream_cli.h"

namespace rig {

// One thing the platform brings the loop.
struct StreamEvent {
    enum class Kind {
        data,      // bytes of the input, stamped at arrival_s
        end,       // the end of standard input, at arrival_s
        error,     // standard input cannot be read (why)
        lost,      // the serial port went away (why); it is reopened every second
        reopened,  // the serial port is back
        command,   // bytes typed on standard input while a port is read
        recentre,  // a request to re-centre
        stop,      // a request to end the stream
    };
    Kind kind = Kind::stop;
    std::string bytes;
    double arrival_s = 0.0;
    std::string why;
};

class StreamPlatform {
public:
    virtual ~StreamPlatform() = default;

    // Standard input and output as the process found them.
    virtual bool input_closed() = 0;
    virtual bool output_closed() = 0;
    // Both the same disk file.
    virtual bool input_is_output() = 0;
    // Stop and re-centre requests are watched from here on; false with why.
    virtual bool watch_requests(std::string& why) = 0;
    // Standard input, or (settings.serial) the port; false with why.
    virtual bool open_input(const StreamSettings& settings, std::string& why) = 0;
    // Standard input is a disk file (a replay).
    virtual bool input_is_file() = 0;
    // The CSV output: lossless (a replay) waits for room, a live one drops whole lines beyond its bound.
    virtual void open_output(bool csv, bool lossless) = 0;
    // One whole line; false if it was dropped. Throws on a write error.
    virtual bool push_line(const std::string& line) = 0;
    virtual std::size_t dropped_lines() = 0;
    // Starts reading (after the CSV header); false when a stop came already.
    virtual bool start() = 0;
    // The next event, waiting for it. Throws on a failure of the platform.
    virtual StreamEvent next() = 0;
    // Held CSV goes out: after the end of input (patient: a replay, all of
    // it; otherwise while the reader takes some) or after a stop (briefly).
    // Throws on a write error.
    virtual void finish_output(bool end_of_input, bool patient) = 0;
    // What is still held is given up (counted as dropped).
    virtual void abandon_output() = 0;
};

// The whole program on a platform: its exit code.
int run_stream(int argc, char** argv, StreamPlatform& platform);

}  // namespace rig

#endif
