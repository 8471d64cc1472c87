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
#include "line_clock.h"
#include "line_splitter.h"
#include "log_line.h"
#include "recentre.h"
#include "replay.h"

namespace rig {

struct StreamOptions {
    ReplayOptions replay;
    // Lines without the time column, stamped with their arrival time (see
    // orvocall::ArrivalClock). Without it, a time column in milliseconds is
    // noticed and read as such.
    bool clock = false;
    // false: a file; its first bad line ends the stream with CsvError.
    bool live = true;
};

using orvocall::kFirstClockSpread;
using orvocall::kMaxClockSpread;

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
    void take_line(double arrival_s);
    void take_row(const LogRow& row);
    void stamp_arrival(double arrival_s);
    void emit(const ReplaySample& s);

    StreamOptions options_;
    Output output_;
    Report report_;
    LineSplitter lines_;
    orvocall::LogLineReader reader_;
    orvocall::ArrivalClock arrival_clock_;
    orvocall::ColumnClock column_clock_;
    ReplayPipeline pipeline_;
    orvocall::Recentre recentre_;
    bool centre_pending_ = false;
    bool have_last_ = false;
    Orientation last_;
    std::vector<LogRow> arrived_;  // rows of the current arrival, before stamping
    std::vector<double> stamps_;
    StreamCounts counts_;
};

}  // namespace rig

#endif
