#include "live_stream.h"

#include <algorithm>
#include <utility>

namespace rig {

namespace {

// A clock stamp comes at least this long after the one before.
constexpr double kMinStampStep = 1e-6;

}  // namespace

LiveSession::LiveSession(const StreamOptions& options, Output output, Report report)
    : options_(options),
      output_(std::move(output)),
      report_(std::move(report)),
      pipeline_(
          options.replay, [this](const ReplaySample& s) { emit(s); }, options.live) {}

void LiveSession::feed(const char* data, std::size_t n, double arrival_s) {
    try {
        for (std::size_t i = 0; i < n; ++i) {
            const LineSplitter::Event e = lines_.put(data[i]);
            if (e == LineSplitter::Event::line) take_line();
            if (e == LineSplitter::Event::overflow && !options_.live)
                throw CsvError(lines_.line_number(), "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        }
    } catch (const CsvError&) {
        stamp_arrival(arrival_s);
        throw;
    }
    stamp_arrival(arrival_s);
}

void LiveSession::finish(double arrival_s) {
    if (lines_.finish()) take_line();
    stamp_arrival(arrival_s);
}

void LiveSession::drop_partial_line() {
    lines_.discard_partial();
    seen_content_ = false;
}

void LiveSession::recentre() {
    if (have_last_) {
        recentre_.set_centre(last_);
        centre_pending_ = false;
    } else {
        centre_pending_ = true;
    }
}

void LiveSession::take_line() {
    const std::size_t line = lines_.line_number();
    try {
        if (lines_.too_long()) throw CsvError(line, "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        LogFormat format;
        format.time_column = !options_.clock;
        LogRow row;
        const LineKind kind = parse_log_line(lines_.text(), line, format, !seen_content_, row);
        if (kind == LineKind::blank) return;
        seen_content_ = true;
        if (kind == LineKind::header) return;
        if (options_.clock)
            arrived_.push_back(row);
        else
            take_row(row);
    } catch (const CsvError& e) {
        // 9 numbers where 10 are expected: a board that sends no time.
        const bool nine = !options_.clock && std::count(lines_.text().begin(), lines_.text().end(), ',') == 8;
        const std::string detail = e.detail() + (nine ? " (lines without the time column need --clock)" : "");
        if (!options_.live) throw CsvError(e.line(), detail);
        ++counts_.lines_skipped;
        report_("line " + std::to_string(e.line()) + ": " + detail + " (skipped)");
    }
}

void LiveSession::stamp_arrival(double arrival_s) {
    if (arrived_.empty()) return;
    const double k = static_cast<double>(arrived_.size());
    double spread = kFirstClockSpread;
    if (!have_clock_start_) {
        clock_start_ = arrival_s - (k - 1.0) * spread;
        have_clock_start_ = true;
        last_stamp_ = -kMinStampStep;
    } else {
        spread = std::min(kMaxClockSpread, (arrival_s - clock_start_ - last_stamp_) / k);
    }
    const double end = arrival_s - clock_start_;
    std::vector<LogRow> rows;
    rows.swap(arrived_);
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const double t = end - static_cast<double>(rows.size() - 1 - j) * spread;
        rows[j].time = t > last_stamp_ ? t : last_stamp_ + kMinStampStep;
        last_stamp_ = rows[j].time;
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
    last_ = s.orientation;
    have_last_ = true;
    if (centre_pending_) recentre();
    ReplaySample out = s;
    out.orientation = recentre_.apply(s.orientation);
    ++counts_.samples_out;
    output_(out);
}

}  // namespace rig
