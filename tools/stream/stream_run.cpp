/*
 * Passes each sample the session emits first to the CSV push, then to the pose sender; a dropped
 * line or failed datagram does not end the stream, but an exception from the push is not caught
 * here.
 */
#include "stream_run.h"

#include <exception>
#include <utility>

namespace rig {

bool open_pose_sender(const StreamSettings& settings, std::unique_ptr<UdpPoseSender>& udp) {
    try {
        if (settings.udp) udp = std::make_unique<UdpPoseSender>(settings.udp_target);
    } catch (const std::exception& e) {
        stream_message(e.what());
        return false;
    }
    return true;
}

// Settings and udp are not owned and must outlive this object; the session's callback holds this,
// so a copy's session would still call the original.
StreamRun::StreamRun(const StreamSettings& settings, UdpPoseSender* udp, PushLine push, Dropped dropped)
    : settings_(settings),
      udp_(udp),
      push_(std::move(push)),
      dropped_(std::move(dropped)),
      session_(
          settings.stream, [this](const ReplaySample& s) { output(s); },
          [](const std::string& text) { stream_message(text); }) {}

void StreamRun::write_header() {
    if (settings_.csv) write_csv(replay_header() + "\n");
}

void StreamRun::recentre() {
    session_.recentre();
    if (!settings_.quiet) stream_message("re-centred after sample " + std::to_string(session_.counts().samples_out));
}

void StreamRun::write_csv(const std::string& line) {
    // The first drop makes the count 1 and warns; the next makes it 2 and stays silent.
    if (!push_(line) && dropped_() == 1 && !settings_.quiet)
        stream_message("standard output does not keep up: CSV lines are dropped (counted in the summary)");
}

void StreamRun::output(const ReplaySample& s) {
    if (settings_.csv) write_csv(format_replay_row(s));
    // Only a failed send raises the counter, so the message comes at 0, once, while later samples
    // are still tried.
    if (udp_ != nullptr && !udp_->send(stream_pose(s)) && udp_failures_++ == 0)
        stream_message("cannot send a pose datagram: " + last_send_error());
}

}  // namespace rig
