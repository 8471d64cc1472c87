/*
 * Carries raw bytes through to orientation samples relative to a chosen centre. feed() passes
 * bytes to the line splitter, take_line() parses a finished line, take_row() stamps it if needed
 * and pushes it into the pipeline, and resulting samples come back through emit() to the output
 * callback. In a live session a CsvError on this path is counted and reported; otherwise it
 * reaches the caller. emit() also keeps the latest orientation for recentre().
 */
#include "live_stream.h"

#include <utility>

namespace rig {

namespace {

// Stamps of lines that arrive together are kept apart by this much.
constexpr double kMinStampStep = 1e-6;

}  // namespace

// The callback captures this, so it is valid only while the session stays at its address.
LiveSession::LiveSession(const StreamOptions& options, Output output, Report report)
    : options_(options),
      output_(std::move(output)),
      report_(std::move(report)),
      pipeline_(
          options.replay, [this](const ReplaySample& s) { emit(s); }, options.live) {}

void LiveSession::feed(const char* data, std::size_t n, double arrival_s) {
    for (std::size_t i = 0; i < n; ++i) {
        const LineSplitter::Event e = lines_.put(data[i]);
        if (e == LineSplitter::Event::line) take_line(arrival_s);
        // A replayed file stops here as soon as the limit is passed. A live session reads on, and
        // take_line() rejects the line through too_long().
        if (e == LineSplitter::Event::overflow && !options_.live)
            throw CsvError(lines_.line_number(), "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
}

void LiveSession::finish(double arrival_s) {
    // A last line without a line end is still taken.
    if (lines_.finish()) take_line(arrival_s);
}

void LiveSession::drop_partial_line() {
    lines_.discard_partial();
    // After an interruption the next line is parsed like the first of a stream.
    seen_content_ = false;
}

void LiveSession::recentre() {
    if (have_last_) {
        recentre_.set_centre(last_);
        centre_pending_ = false;
    } else {
        // There is no orientation to centre on yet, so emit() carries out the request at the first
        // sample.
        centre_pending_ = true;
    }
}

void LiveSession::take_line(double arrival_s) {
    const std::size_t line = lines_.line_number();
    try {
        if (lines_.too_long()) throw CsvError(line, "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        LogFormat format;
        format.time_column = !options_.clock;
        LogRow row;
        const LineKind kind = parse_log_line(lines_.text(), line, format, !seen_content_, row);
        // Leaving before seen_content_ is set lets a header follow blank lines.
        if (kind == LineKind::blank) return;
        seen_content_ = true;
        if (kind == LineKind::header) return;
        take_row(row, arrival_s);
    } catch (const CsvError& e) {
        // This also covers a CsvError thrown by the pipeline for a row that parsed well; such a
        // row is not in samples_in, which is raised after the push.
        if (!options_.live) throw;
        ++counts_.lines_skipped;
        report_(std::string(e.what()) + " (skipped)");
    }
}

void LiveSession::take_row(LogRow& row, double arrival_s) {
    if (options_.clock) {
        if (!have_clock_start_) {
            clock_start_ = arrival_s;
            have_clock_start_ = true;
            // Starting one step below zero gives the first row the time 0 instead of 1e-6.
            last_stamp_ = -kMinStampStep;
        }
        const double t = arrival_s - clock_start_;
        // Lines from one feed() share an arrival time. Three rows arriving 2 s after the start get
        // 2.0, 2.000001 and 2.000002, so the times keep rising.
        row.time = t > last_stamp_ ? t : last_stamp_ + kMinStampStep;
        last_stamp_ = row.time;
    }
    const std::size_t restarts = pipeline_.summary().restarts;
    pipeline_.push(row);
    ++counts_.samples_in;
    if (pipeline_.summary().restarts != restarts)
        report_("line " + std::to_string(row.line) + ": time jumps; the 125 Hz grid starts anew here");
}

void LiveSession::emit(const ReplaySample& s) {
    // The orientation before recentring is kept, so a new centre is measured in the tracker's
    // frame and does not build on the old centre.
    last_ = s.orientation;
    have_last_ = true;
    // Done before apply(), so the sample that fulfils a waiting request is already relative to the
    // new centre. have_last_ is set by now, so recentre() cannot postpone it again.
    if (centre_pending_) recentre();
    ReplaySample out = s;
    out.orientation = recentre_.apply(s.orientation);
    ++counts_.samples_out;
    output_(out);
}

}  // namespace rig
