/*
 * Runs the whole program on top of a StreamPlatform: it checks the settings and descriptors, opens
 * the input and output, then feeds events one at a time to the session until the input ends, a
 * stop is asked for or something throws. Failures before the loop return 1 without a summary. From
 * the loop on, every path gives up what is still held and prints the summary.
 */
#include "stream_loop.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "line_splitter.h"
#include "live_stream.h"
#include "stream_run.h"
#include "udp_pose.h"

namespace rig {

int run_stream(int argc, char** argv, StreamPlatform& platform) {
    StreamSettings settings;
    const int parsed = parse_stream_settings(argc, argv, settings);
    if (parsed != 0) return parsed < 0 ? 0 : parsed;

    const bool serial = !settings.serial.empty();
    // Asked before the sockets and ports are opened: on POSIX the first of these calls puts
    // /dev/null in place of closed standard descriptors, so that a later open cannot land on their
    // numbers.
    const bool in_closed = platform.input_closed();
    const bool out_closed = platform.output_closed();
    if (!serial && in_closed) {
        stream_message("error: standard input is closed");
        return 1;
    }
    if (settings.csv && out_closed) {
        stream_message("error: standard output is closed (--csv - writes no CSV)");
        return 1;
    }
    if (!serial && settings.csv && platform.input_is_output()) {
        stream_message("standard input and standard output are the same file: the stream would destroy the recording");
        return 1;
    }
    std::string why;
    if (!platform.watch_requests(why)) {
        stream_message(why);
        return 1;
    }
    std::unique_ptr<UdpPoseSender> udp;
    if (!open_pose_sender(settings, udp)) return 1;
    if (!platform.open_input(settings, why)) {
        stream_message("cannot open " + settings.serial + ": " + why);
        return 1;
    }
    if (serial) stream_message("reading " + settings.serial + " at " + std::to_string(settings.baud) + " baud");
    // A file redirected to standard input is a replay, while the same file piped through another
    // program is live.
    settings.stream.live = serial || !platform.input_is_file();

    // A replayed file's CSV is all kept (reading waits while it is held up);
    // a live stream's beyond the bound is dropped.
    platform.open_output(settings.csv, !settings.stream.live);
    // Made outside the try block because the summary reads the session's counts even after an
    // error.
    StreamRun run(
        settings, udp.get(), [&](const std::string& line) { return platform.push_line(line); },
        [&] { return platform.dropped_lines(); });
    LiveSession& session = run.session();

    int code = 0;
    LineSplitter commands;
    try {
        run.write_header();
        bool running = platform.start();
        bool end_of_input = false;
        while (running) {
            const StreamEvent e = platform.next();
            switch (e.kind) {
            case StreamEvent::Kind::data:
                session.feed(e.bytes.data(), e.bytes.size(), e.arrival_s);
                break;
            case StreamEvent::Kind::end:
                session.finish(e.arrival_s);
                running = false;
                end_of_input = true;
                break;
            case StreamEvent::Kind::error:
                throw std::runtime_error("cannot read standard input: " + e.why);
            case StreamEvent::Kind::lost:
                // The rest of a line cut off by the loss must not be joined to the first bytes
                // after reopening.
                session.drop_partial_line();
                stream_message(settings.serial + " is gone (" + e.why + "); reopening every second");
                break;
            case StreamEvent::Kind::reopened:
                stream_message(settings.serial + " reopened");
                break;
            case StreamEvent::Kind::command:
                // A command may arrive in several pieces; the splitter keeps the unfinished part
                // between events, and lines that are too long are ignored.
                for (const char c : e.bytes) {
                    if (commands.put(c) == LineSplitter::Event::line && !commands.too_long())
                        stream_command(commands.text(), [&] { run.recentre(); });
                }
                break;
            case StreamEvent::Kind::recentre:
                run.recentre();
                break;
            case StreamEvent::Kind::stop:
                running = false;
                break;
            }
        }
        platform.finish_output(end_of_input, !settings.stream.live);
    } catch (const std::exception& e) {
        stream_message(std::string("error: ") + e.what());
        code = 1;
    }
    // Comes before the summary so that lines given up here are in its dropped count.
    platform.abandon_output();
    print_stream_summary(session.counts(), platform.dropped_lines());
    return code;
}

}  // namespace rig
