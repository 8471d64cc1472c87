// Compares two files written by record_streams, record by record and field
// by field, and prints the largest differences seen.
//
// Usage: compare_records [--max-ulps N | --exact] [--report-only] EXPECTED ACTUAL
//
// Integer, byte and reserved fields must be identical; doubles equal
// bitwise or within N ulps (default 64), or within N ulps of the field's
// typical magnitude for values near zero (record_compare.h has the one
// exception). --exact demands bitwise equality. --report-only prints the
// same figures but does not fail on differences.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvomath.h"
#include "record_compare.h"
#include "record_format.h"

namespace {

using namespace orvo_cross;

// Limits only the lines printed; the totals in the heading above them still count every mismatch
// and stream.
constexpr size_t kShownStreams = 40;

// `path` is borrowed from argv and not copied, which is enough because argv lasts as long as the
// program.
struct Input {
    explicit Input(const char* p) : path(p) {}
    const char* path;
    std::FILE* f = nullptr;
    FileHeader header{};
};

// On success the file stands at the first record, just behind the header, which is where main
// starts reading. Each failure prints its own reason to stderr.
bool open_input(Input& in) {
    in.f = std::fopen(in.path, "rb");
    if (!in.f) {
        std::fprintf(stderr, "FAIL: cannot open %s\n", in.path);
        return false;
    }
    if (std::fread(&in.header, sizeof in.header, 1, in.f) != 1 ||
        std::memcmp(in.header.magic, kMagic, sizeof kMagic) != 0) {
        std::fprintf(stderr, "FAIL: %s is not a record stream file\n", in.path);
        return false;
    }
    // Records are raw images of TrackerState and are read through its offsets, so a file with
    // another record size cannot be interpreted at all.
    if (in.header.record_size != sizeof(TrackerState)) {
        std::fprintf(stderr, "FAIL: %s holds records of %" PRIu32 " bytes, expected %zu\n", in.path,
                     in.header.record_size, sizeof(TrackerState));
        return false;
    }
    return true;
}

// Stream index, mode and options, sample position of one record.
std::string where(uint32_t stream, uint32_t record, const uint8_t* rec) {
    int32_t mode;
    uint32_t options;
    // Copied with memcpy because the record is a plain byte buffer, with no promise that the field
    // is aligned for its type.
    std::memcpy(&mode, rec + offsetof(TrackerState, mode_code), sizeof mode);
    std::memcpy(&options, rec + offsetof(TrackerState, calc_options), sizeof options);
    char buf[128];
    // Record 0 is the state before any call, and record r is the state after call r.
    if (record == 0)
        std::snprintf(buf, sizeof buf, "stream %" PRIu32 " (mode %" PRId32 ", options %" PRIu32 "), starting record",
                      stream, mode, options);
    else
        std::snprintf(buf, sizeof buf,
                      "stream %" PRIu32 " (mode %" PRId32 ", options %" PRIu32 "), after call %" PRIu32, stream, mode,
                      options, record);
    return buf;
}

// `starts` must hold an entry for the stream of `e`; its starting record supplies the mode and
// options in the text. The values print with 17 significant digits, enough to recover the exact
// doubles.
void print_extreme(const char* what, const Extreme& e, const std::vector<std::vector<uint8_t>>& starts) {
    if (!e.seen) {
        std::printf("%s: none\n", what);
        return;
    }
    std::printf("%s: %" PRIu64 " ulps, abs %.3g, in %s, %s: %.17g vs %.17g\n", what, e.ulps, e.abs, e.field.c_str(),
                where(e.stream, e.record, starts[e.stream].data()).c_str(), e.a, e.b);
}

}  // namespace

// Exit status is 0 when the files agree within the bound or only a report was asked for, 1 when
// they differ or cannot be compared, and 2 for a wrong command line. --report-only excuses
// differences in values only: an unreadable, cut or mismatched file still returns 1.
int main(int argc, char** argv) {
    Tolerance tol;
    bool report_only = false;
    int arg = 1;
    // An option that is not recognised, or --max-ulps as the last argument, ends the loop and is
    // counted as an operand. `--foo A B` therefore leaves three operands and prints the usage.
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--exact") == 0) {
            tol.bitwise = true;
        } else if (std::strcmp(argv[arg], "--report-only") == 0) {
            report_only = true;
        } else if (std::strcmp(argv[arg], "--max-ulps") == 0 && arg + 1 < argc) {
            tol.max_ulps = std::atof(argv[++arg]);
        } else {
            break;
        }
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: %s [--max-ulps N | --exact] [--report-only] EXPECTED ACTUAL\n", argv[0]);
        return 2;
    }

    // Checked before any file is opened: with a gap in the table, bytes of the record would go
    // uncompared and the run could still report PASS.
    const std::string layout = coverage_problem(record_fields(), sizeof(TrackerState));
    if (!layout.empty()) {
        std::fprintf(stderr, "FAIL: field table does not match the record: %s\n", layout.c_str());
        return 1;
    }

    Input a(argv[arg]), b(argv[arg + 1]);
    if (!open_input(a) || !open_input(b)) return 1;
    // The loop below reads both files with the counts of the first header, so the two must have
    // the same shape.
    if (a.header.stream_count != b.header.stream_count || a.header.records_per_stream != b.header.records_per_stream) {
        std::fprintf(stderr,
                     "FAIL: %s has %" PRIu32 " streams of %" PRIu32 " records, %s has %" PRIu32 " of %" PRIu32 "\n",
                     a.path, a.header.stream_count, a.header.records_per_stream, b.path, b.header.stream_count,
                     b.header.records_per_stream);
        return 1;
    }

    const size_t rec = sizeof(TrackerState);
    const uint32_t per_stream = a.header.records_per_stream;
    // With no records the buffers would be empty, and copying the starting record out of them
    // would read past their end.
    if (per_stream == 0) {
        std::fprintf(stderr, "FAIL: empty streams\n");
        return 1;
    }
    std::vector<uint8_t> buf_a(per_stream * rec), buf_b(per_stream * rec);
    // The buffers are reused for each stream, so the starting record of each one is kept here for
    // the messages printed after the loop.
    std::vector<std::vector<uint8_t>> starts;
    Stats stats;
    std::vector<Mismatch> mismatches;
    uint64_t identical_records = 0, records = 0;
    bool inputs_differ = false;

    for (uint32_t s = 0; s < a.header.stream_count; ++s) {
        // fread counts whole records, so a stream that ends in the middle of a record is caught
        // too.
        if (std::fread(buf_a.data(), rec, per_stream, a.f) != per_stream ||
            std::fread(buf_b.data(), rec, per_stream, b.f) != per_stream) {
            std::fprintf(stderr, "FAIL: stream %" PRIu32 " is cut short in %s or %s\n", s, a.path, b.path);
            return 1;
        }
        starts.emplace_back(buf_a.begin(), buf_a.begin() + rec);
        // Printed once, for the first stream concerned, as a hint that later differences may come
        // from the inputs. It does not fail the run by itself; the field comparison of record 0
        // decides that.
        if (std::memcmp(buf_a.data(), buf_b.data(), rec) != 0 && !inputs_differ) {
            inputs_differ = true;
            std::printf("note: the starting records of stream %" PRIu32
                        " differ; the stream generator is not portable\n",
                        s);
        }
        for (uint32_t r = 0; r < per_stream; ++r) {
            const uint8_t* ra = buf_a.data() + r * rec;
            const uint8_t* rb = buf_b.data() + r * rec;
            ++records;
            if (std::memcmp(ra, rb, rec) == 0) ++identical_records;
            // The record before this one comes from the expected file and is null for record 0,
            // which no call produced. The two buffer starts let the comparison check reserved
            // areas against the state each stream began with.
            compare_records(ra, rb, buf_a.data(), buf_b.data(), r > 0 ? ra - rec : nullptr, s, r, tol, stats,
                            mismatches);
        }
    }
    // Both files must be used up exactly; one more byte means the header's counts are wrong.
    if (std::fgetc(a.f) != EOF || std::fgetc(b.f) != EOF) {
        std::fprintf(stderr, "FAIL: %s or %s is longer than its header says\n", a.path, b.path);
        return 1;
    }

    std::printf("compared %s with %s: %" PRIu32 " streams of %" PRIu32 " records\n", a.path, b.path,
                a.header.stream_count, per_stream);
    if (tol.bitwise)
        std::printf("bound: every double bitwise equal\n");
    else
        std::printf(
            "bound: %g ulps, or %g ulps of the field's typical magnitude near zero; a derived roll near 0 or pi "
            "within %.3g\n",
            tol.max_ulps, tol.max_ulps, std::sqrt(2 * tol.max_ulps * std::ldexp(1.0, -53)));
    std::printf("records bitwise identical: %" PRIu64 " of %" PRIu64 "\n", identical_records, records);
    // With no doubles counted, the share is given as 100 percent to avoid a division by zero.
    std::printf("doubles bitwise identical: %" PRIu64 " of %" PRIu64 " (%.4f%%); both NaN with other bits: %" PRIu64
                "; beyond the ulp bound but within the floor: %" PRIu64 "\n",
                stats.identical, stats.doubles, stats.doubles ? 100.0 * stats.identical / stats.doubles : 100.0,
                stats.nan_pairs, stats.floor_passes);
    print_extreme("largest difference in ulps judged by the ulp bound", stats.max_ulps_outside_floor, starts);
    print_extreme("largest absolute difference", stats.max_abs, starts);
    std::printf("ill-conditioned derived rolls passed: %" PRIu64 "\n", stats.roll_passes);
    if (stats.roll_passes) print_extreme("largest of those", stats.max_roll, starts);

    if (!mismatches.empty()) {
        // The first mismatch of each stream that has one: later ones follow from it.
        std::vector<const Mismatch*> firsts;
        // Mismatches were appended stream by stream, so comparing with the last entry is enough to
        // find a new stream. The pointers stay valid because the vector no longer grows.
        for (const Mismatch& m : mismatches)
            if (firsts.empty() || firsts.back()->stream != m.stream) firsts.push_back(&m);
        std::printf("%s: %zu field values in %zu streams differ beyond the bound; first in each stream:\n",
                    report_only ? "DIFFERENT" : "FAIL", mismatches.size(), firsts.size());
        for (size_t i = 0; i < firsts.size() && i < kShownStreams; ++i) {
            const Mismatch& m = *firsts[i];
            std::printf("  %s, %s: %s\n", where(m.stream, m.record, starts[m.stream].data()).c_str(), m.field.c_str(),
                        m.detail.c_str());
        }
        // The listing is the same in both cases; only the heading word and the exit status depend
        // on the option.
        return report_only ? 0 : 1;
    }
    std::printf("PASS\n");
    return 0;
}
