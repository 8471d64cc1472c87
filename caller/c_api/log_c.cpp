// A whole log through the C interface: rows -> signs -> reading limits ->
// the core's timing -> the caller, each sample into a buffer or a sink.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "c_api_objects.h"
#include "log_timing.h"
#include "reading_limits.h"

using orvocall_c::fail;
using orvocall_c::ok;

namespace {

// Where the samples of one walk through the log go.
struct Walk {
    OrvoCaller* caller = nullptr;  // null: only counted
    // Set together with caller for a replay into a buffer; take() looks at it first and falls back
    // to sink, so one of the two must be set whenever caller is.
    OrvoCallerSample* out = nullptr;
    // Counted in samples, not bytes; read only when out is set.
    std::size_t capacity = 0;
    OrvoCallerSink sink = nullptr;
    void* user = nullptr;
    // Samples made so far, which is also the index in out where the next one goes.
    std::size_t samples = 0;
    // The loop counter of walk(), kept here so that take() can name the row whose push gave the
    // sample.
    std::size_t row = 0;
    // The first failure. Once it is set, take() drops further samples and the loop in walk() ends.
    int status = ORVO_CALLER_OK;
};

// Times for messages: 0.09 gives "0.090000". A huge time such as 1e300 would fill the buffer with
// cut-off digits, so text over 20 characters is written anew as "1e+300".
void seconds(double t, char (&text)[40]) {
    std::snprintf(text, sizeof text, "%.6f", t);
    if (std::strlen(text) > 20) std::snprintf(text, sizeof text, "%.6g", t);
}

// NaN differs from both 1 and -1, so it is refused as well.
bool signs_ok(const double s[3]) {
    for (int i = 0; i < 3; ++i)
        if (s[i] != 1.0 && s[i] != -1.0) return false;
    return true;
}

// Looks at the log's own fields, not its readings, so that a malformed log is refused before the
// first row is touched. The null and zero-row checks come first because the later ones dereference
// the log.
int check_log(char (&error)[kErrorSize], const OrvoCallerLog* log) {
    if (log == nullptr) return fail(error, ORVO_CALLER_BAD_ARGUMENT, "no log");
    if (log->rows == 0) return fail(error, ORVO_CALLER_BAD_ARGUMENT, "the log has no rows");
    if (log->gyro_dps == nullptr || log->acc_g == nullptr || log->mag == nullptr ||
        (log->time_s == nullptr && log->rate_hz == 0.0))
        return fail(error, ORVO_CALLER_BAD_ARGUMENT, "the log lacks its times (or a rate) or a sensor's readings");
    // Written as "not inside the range" so that a NaN, which fails both comparisons, is refused
    // too. Zero means that the times are used.
    if (log->rate_hz != 0.0 && !(log->rate_hz >= orvocall::kMinLogRate && log->rate_hz <= orvocall::kMaxLogRate))
        return fail(error, ORVO_CALLER_BAD_ARGUMENT, "rate_hz: %g is outside %g to %g", log->rate_hz,
                    orvocall::kMinLogRate, orvocall::kMaxLogRate);
    if (!(log->max_gap_s > 0.0 && log->max_gap_s <= orvocall::kMaxGapLimit))
        return fail(error, ORVO_CALLER_BAD_ARGUMENT, "max_gap_s: %g is outside above 0 to %g", log->max_gap_s,
                    orvocall::kMaxGapLimit);
    const struct {
        const char* name;
        const double* signs;
    } sets[] = {{"gyro_signs", log->gyro_signs}, {"acc_signs", log->acc_signs}, {"mag_signs", log->mag_signs}};
    for (const auto& set : sets)
        if (!signs_ok(set.signs))
            return fail(error, ORVO_CALLER_BAD_ARGUMENT, "%s: expected three signs, each 1 or -1, got %g, %g, %g",
                        set.name, set.signs[0], set.signs[1], set.signs[2]);
    return ORVO_CALLER_OK;
}

// Receives each sample the timing makes. One row can give several, so a failure at the first must
// silence the rest of the same push.
void take(Walk& w, const orvocall::TimedSample& s, char (&error)[kErrorSize]) {
    if (w.status != ORVO_CALLER_OK) return;
    if (w.caller == nullptr) {
        ++w.samples;
        return;
    }
    OrvoCallerSample sample;
    sample.time_s = s.time;
    sample.orientation =
        orvocall_c::output_of(*w.caller, w.caller->caller.step_rates(s.gyro_dps, s.acc_g, s.mag, s.period_scale));
    // A non-finite result is neither stored nor counted, so the summary covers the samples before
    // it.
    if (!orvocall_c::is_finite(sample.orientation)) {
        w.status = fail(error, ORVO_CALLER_NOT_FINITE, "row %zu: the estimator gave a non-finite orientation", w.row);
        return;
    }
    if (w.out != nullptr) {
        // Tested when a further sample arrives, not when the buffer fills: with capacity 500, a
        // log of exactly 500 samples succeeds and the 501st fails.
        if (w.samples == w.capacity) {
            w.status = fail(error, ORVO_CALLER_SMALL_BUFFER,
                            "row %zu: the output holds %zu samples, the log gives more", w.row, w.capacity);
            return;
        }
        w.out[w.samples] = sample;
    } else if (w.sink(&sample, w.user) != 0) {
        // The sink has already seen this sample, so it counts although the replay stops here.
        ++w.samples;
        w.status = fail(error, ORVO_CALLER_STOPPED, "row %zu: the sink stopped the replay", w.row);
        return;
    }
    ++w.samples;
}

// The one path behind counting and both replays. A null caller gives a status without a message,
// since the message would be kept in the caller.
int walk(OrvoCaller* c, const OrvoCallerLog* log, Walk& w, OrvoCallerReplaySummary* summary) {
    if (c == nullptr) return ORVO_CALLER_BAD_ARGUMENT;
    // Returns before summary is written, so a log refused here leaves the caller's summary as it
    // was.
    if (const int status = check_log(c->error, log)) return status;
    using Push = orvocall::LogTiming::Push;
    // The timing is local, so each walk starts a new grid, while the estimator behind c goes on
    // from its present state.
    orvocall::LogTiming timing(
        c->caller.config().timing, log->rate_hz, [&w, c](const orvocall::TimedSample& s) { take(w, s, c->error); },
        orvocall::GapRules{log->max_gap_s, false}, c->caller.config().readings);
    // Rows lie flat as x, y, z: row 2 is elements 6, 7 and 8, each times its axis's sign.
    const auto row_vector = [](const double* v, std::size_t i, const double s[3]) {
        return orvocall::Vec3{v[3 * i] * s[0], v[3 * i + 1] * s[1], v[3 * i + 2] * s[2]};
    };
    for (w.row = 0; w.row < log->rows && w.status == ORVO_CALLER_OK; ++w.row) {
        const std::size_t i = w.row;
        // With a rate, time_s may be null and is not read; the 0.0 is a finite filler that passes
        // the limits check.
        const orvocall::Reading r{log->rate_hz != 0.0 ? 0.0 : log->time_s[i],
                                  row_vector(log->gyro_dps, i, log->gyro_signs),
                                  row_vector(log->acc_g, i, log->acc_signs), row_vector(log->mag, i, log->mag_signs)};
        // Checked before the push, so a refused reading reaches neither the timing nor the
        // estimator.
        if (!orvocall::within_limits(r)) {
            char where[40];
            std::snprintf(where, sizeof where, "row %zu", i);
            w.status = orvocall_c::reading_error(c->error, r, where);
            break;
        }
        const Push pushed = timing.push(r);
        // A failure inside take() also arrives here as taken; the loop condition then ends the
        // walk.
        if (pushed == Push::taken) continue;
        char t[40], prev[40], gap[40], limit[40];
        seconds(timing.time(), t);
        seconds(timing.last_time(), prev);
        seconds(timing.time() - timing.last_time(), gap);
        seconds(log->max_gap_s, limit);
        w.status = pushed == Push::time_not_rising
                       ? fail(c->error, ORVO_CALLER_BAD_TIME,
                              "row %zu: time %s s does not come after the previous row's %s s", i, t, prev)
                       : fail(c->error, ORVO_CALLER_BAD_TIME,
                              "row %zu: time %s s comes %s s after the previous row's, more than max_gap_s %s s", i, t,
                              gap, limit);
    }
    // Filled after a failure too, so the caller learns how many samples came before it.
    if (summary != nullptr) {
        summary->rows = timing.readings();
        summary->samples = w.samples;
        summary->restarts = timing.restarts();
        summary->acc_replaced = c->caller.conditioner().acc_replaced();
        summary->mag_replaced = c->caller.conditioner().mag_replaced();
    }
    return w.status == ORVO_CALLER_OK ? ok(c->error) : w.status;
}

}  // namespace

extern "C" {

// The zeroed fields mean no rows, null pointers and no rate. The gap and the signs need values of
// their own, because check_log() refuses zero for them.
void orvo_caller_log_init(OrvoCallerLog* log) {
    if (log == nullptr) return;
    std::memset(log, 0, sizeof *log);
    log->max_gap_s = orvocall::kDefaultMaxGap;
    for (int i = 0; i < 3; ++i) log->gyro_signs[i] = log->acc_signs[i] = log->mag_signs[i] = 1.0;
}

// Leaves w.caller null, so take() counts without stepping the estimator. After a failure *samples
// holds the count up to there, 0 for a null caller.
int orvo_caller_log_samples(OrvoCaller* c, const OrvoCallerLog* log, size_t* samples) {
    Walk w;
    const int status = walk(c, log, w, nullptr);
    if (samples != nullptr) *samples = w.samples;
    return status;
}

int orvo_caller_replay(OrvoCaller* c, const OrvoCallerLog* log, OrvoCallerSample* out, size_t capacity,
                       OrvoCallerReplaySummary* summary) {
    // A null c falls through to walk(), which refuses it.
    if (c != nullptr && out == nullptr) return fail(c->error, ORVO_CALLER_BAD_ARGUMENT, "no output buffer");
    Walk w;
    w.caller = c;
    w.out = out;
    w.capacity = capacity;
    return walk(c, log, w, summary);
}

int orvo_caller_replay_each(OrvoCaller* c, const OrvoCallerLog* log, OrvoCallerSink sink, void* user,
                            OrvoCallerReplaySummary* summary) {
    // Refused here because take() calls the sink without a check of its own.
    if (c != nullptr && sink == nullptr) return fail(c->error, ORVO_CALLER_BAD_ARGUMENT, "no sink");
    Walk w;
    w.caller = c;
    w.sink = sink;
    w.user = user;
    return walk(c, log, w, summary);
}

}  // extern "C"
