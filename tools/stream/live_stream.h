// A sensor stream read as it arrives: bytes -> lines -> rows -> the replay
// pipeline on the 125 Hz grid -> re-centring -> one callback per sample, as
// soon as the sample exists. A live stream skips and counts a bad line; a
// file stops at it, as orvo_replay does.
#ifndef RIG_LIVE_STREAM_H
#define RIG_LIVE_STREAM_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "csv_io.h"
#include "line_splitter.h"
#include "recentre.h"
#include "replay.h"

namespace rig {

struct StreamOptions {
    ReplayOptions replay;
    // Lines without the time column, stamped with their arrival time: the
    // lines of one arrival are spread evenly over the time since the line
    // before them (at most kMaxClockSpread apart; the first arrival's
    // kFirstClockSpread apart, ending at 0 s), the last at the arrival.
    bool clock = false;
    // false: a file; its first bad line ends the stream with CsvError.
    bool live = true;
};

// Spacing of clock stamps within one arrival: the first (when nothing tells
// the rate yet; a 100 Hz board's) and the widest (after a silence).
constexpr double kFirstClockSpread = 0.01;
constexpr double kMaxClockSpread = 0.1;

struct StreamCounts {
    std::size_t samples_in = 0;   // rows taken
    std::size_t samples_out = 0;  // library samples given out
    std::size_t lines_skipped = 0;
};

class LiveSession {
public:
    using Output = std::function<void(const ReplaySample&)>;
    using Report = std::function<void(const std::string&)>;

    // output gets each sample (re-centred); report gets one message per
    // skipped line or restart.
    LiveSession(const StreamOptions& options, Output output, Report report);

    // Bytes that arrived together; arrival_s is the monotonic time they
    // arrived (used with clock). Throws CsvError for a bad line of a file,
    // after the rows before it.
    void feed(const char* data, std::size_t n, double arrival_s);
    // End of input: an unterminated last line is taken too.
    void finish(double arrival_s);
    // The device went away: a partly received line is dropped, and the next
    // line may be a header again.
    void drop_partial_line();
    // The attitude of the last sample given out becomes the centre (or that
    // of the next one, before any sample).
    void recentre();

    const StreamCounts& counts() const { return counts_; }
    std::size_t restarts() const { return pipeline_.summary().restarts; }

private:
    void take_line();
    void take_row(const LogRow& row);
    void stamp_arrival(double arrival_s);
    void emit(const ReplaySample& s);

    StreamOptions options_;
    Output output_;
    Report report_;
    LineSplitter lines_;
    ReplayPipeline pipeline_;
    orvocall::Recentre recentre_;
    bool centre_pending_ = false;
    bool seen_content_ = false;
    bool have_last_ = false;
    Orientation last_;
    bool have_clock_start_ = false;
    double clock_start_ = 0.0, last_stamp_ = 0.0;
    std::vector<LogRow> arrived_;  // rows of the current arrival, before stamping
    StreamCounts counts_;
};

}  // namespace rig

#endif
