/*
 * Bytes pass through the line splitter, the line reader and the pipeline, whose callback, emit,
 * re-centres each sample before handing it out. With the clock option, rows wait in arrived_ until
 * the whole chunk is read, because stamping needs to know how many came together. Without it, each
 * row goes on at once with the time from its own column. A bad line becomes a CsvError, which a
 * live stream counts and reports and a file passes to the caller.
 */
#include "live_stream.h"

#include <utility>

namespace rig {

// The pipeline's callback holds this session's address, so the object must stay where it is while
// samples can still come out.
LiveSession::LiveSession(const StreamOptions& options, Output output, Report report)
    : options_(options),
      output_(std::move(output)),
      report_(std::move(report)),
      reader_(options.clock ? orvocall::LineColumns::no_time : orvocall::LineColumns::time_first),
      pipeline_(
          options.replay, [this](const ReplaySample& s) { emit(s); }, options.live) {}

void LiveSession::feed(const char* data, std::size_t n, double arrival_s) {
    try {
        for (std::size_t i = 0; i < n; ++i) {
            const LineSplitter::Event e = lines_.put(data[i]);
            if (e == LineSplitter::Event::line) take_line(arrival_s);
            // A file stops as soon as the line grows too long; a live stream reads on and leaves
            // the line to the too_long check in take_line.
            if (e == LineSplitter::Event::overflow && !options_.live)
                throw CsvError(lines_.line_number(), "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        }
    } catch (const CsvError&) {
        // With clock, rows read before the bad line still wait without times: three good rows and
        // then a bad one must give three pushed rows before the error leaves.
        stamp_arrival(arrival_s);
        throw;
    }
    stamp_arrival(arrival_s);
}

void LiveSession::finish(double arrival_s) {
    if (lines_.finish()) take_line(arrival_s);
    stamp_arrival(arrival_s);
}

void LiveSession::drop_partial_line() {
    lines_.discard_partial();
    reader_.restart();
}

void LiveSession::recentre() {
    if (have_last_) {
        recentre_.set_centre(last_);
        centre_pending_ = false;
    } else {
        centre_pending_ = true;
    }
}

void LiveSession::take_line(double arrival_s) {
    const std::size_t line = lines_.line_number();
    try {
        if (lines_.too_long()) throw CsvError(line, "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        orvocall::LogLine read;
        const orvocall::LineKind kind = reader_.read(lines_.text().data(), lines_.text().size(), line, read);
        if (kind == orvocall::LineKind::bad) {
            // 9 numbers where 10 are expected: a board that sends no time.
            const bool nine = !options_.clock && reader_.fields_found() == 9;
            throw CsvError(line, reader_.message() +
                                     std::string(nine ? " (lines without the time column need --clock)" : ""));
        }
        if (kind != orvocall::LineKind::row) return;
        LogRow row;
        row.line = line;
        row.gyro_dps = read.gyro_dps;
        row.acc_g = read.acc_g;
        row.mag = read.mag;
        if (options_.clock) {
            arrived_.push_back(row);
            return;
        }
        bool switched = false;
        row.time = column_clock_.seconds(read.time, arrival_s, options_.replay.max_gap_s, switched);
        if (switched)
            report_("line " + std::to_string(line) + ": the time column counts milliseconds; reading it as such");
        take_row(row);
    } catch (const CsvError& e) {
        if (!options_.live) throw;
        ++counts_.lines_skipped;
        report_("line " + std::to_string(e.line()) + ": " + e.detail() + " (skipped)");
    }
}

void LiveSession::stamp_arrival(double arrival_s) {
    if (arrived_.empty()) return;
    stamps_.resize(arrived_.size());
    arrival_clock_.stamp(arrival_s, arrived_.size(), stamps_.data());
    std::vector<LogRow> rows;
    // Emptied before the first push, so an exception on the way cannot leave rows here to be
    // pushed twice.
    rows.swap(arrived_);
    for (std::size_t j = 0; j < rows.size(); ++j) {
        rows[j].time = stamps_[j];
        take_row(rows[j]);
    }
}

void LiveSession::take_row(const LogRow& row) {
    const std::size_t restarts = pipeline_.summary().restarts;
    pipeline_.push(row);
    ++counts_.samples_in;
    if (pipeline_.summary().restarts != restarts)
        report_("line " + std::to_string(row.line) + ": time jumps; the 125 Hz grid starts anew here");
}

void LiveSession::emit(const ReplaySample& s) {
    // Kept as it was before re-centring, so a new centre is taken from the pipeline's own
    // attitude, not from one already turned by the old centre.
    last_ = s.orientation;
    have_last_ = true;
    // have_last_ is now true, so this sets the centre from this very sample and clears the pending
    // request.
    if (centre_pending_) recentre();
    ReplaySample out = s;
    out.orientation = recentre_.apply(s.orientation);
    ++counts_.samples_out;
    output_(out);
}

}  // namespace rig
