// liborvocaller's C interface: the same samples as the rig's replay
// pipeline, the table's settings by name with its messages, refusals that
// change nothing, re-centring, and no allocation once created.
#include "orvo_caller_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cli_options.h"
#include "orvomath.h"
#include "replay.h"

// Counts every allocation of the process while `counting` is set; the
// library's own calls of operator new come here too.
namespace {
// Off except around the calls under test, so the allocations of GoogleTest and of the set-up code
// are left out. Atomic because operator new may run on any thread, and one test starts a second
// one.
std::atomic<bool> counting{false};
// Set to 0 by a test just before it switches counting on.
std::atomic<long> allocations{0};
}  // namespace

// malloc and free underneath both, which GCC cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (counting) ++allocations;
    // malloc(0) may return null, which would look like a lack of memory, so at least one byte is
    // asked for.
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array counts once.
void* operator new[](std::size_t size) { return operator new(size); }
// The form that reports a lack of memory by returning null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) ++allocations;
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
// Memory from the operators above comes from malloc, so each form of delete that can meet it must
// end in free.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The recording in two shapes: flat arrays, three numbers per row for each sensor, as the C
// interface takes them, and the rig's own rows for its pipeline.
struct Log {
    std::vector<double> time, gyro, acc, mag;
    std::vector<rig::LogRow> rows;
};

// Read once, at the first call, and kept until the program ends, so the pointers that LogOf()
// takes from it stay valid through every test.
const Log& Recording() {
    static const Log log = [] {
        Log l;
        std::ifstream in(ORVO_RECORDING, std::ios::binary);
        rig::SensorLogReader reader(in);
        rig::LogRow row;
        while (reader.next(row)) {
            l.rows.push_back(row);
            l.time.push_back(row.time);
            for (const rig::Vec3* v : {&row.gyro_dps, &row.acc_g, &row.mag}) {
                // The address of the field tells which array its three numbers belong to.
                std::vector<double>& out = v == &row.gyro_dps ? l.gyro : v == &row.acc_g ? l.acc : l.mag;
                out.insert(out.end(), {v->x, v->y, v->z});
            }
        }
        return l;
    }();
    return log;
}

// Copies no readings: the result points into l, which must outlive it and keep its vectors
// unchanged. Signs, gap and rate stay at the defaults of orvo_caller_log_init().
OrvoCallerLog LogOf(const Log& l) {
    OrvoCallerLog log;
    orvo_caller_log_init(&log);
    log.rows = l.time.size();
    log.time_s = l.time.data();
    log.gyro_dps = l.gyro.data();
    log.acc_g = l.acc.data();
    log.mag = l.mag.data();
    return log;
}

// Settings from "name = value" lines; fails the test on a refused one.
struct Settings {
    explicit Settings(const std::vector<const char*>& lines, const char* defaults = "exact") {
        // The reset comes before the lines, since it puts every setting back and would undo them.
        EXPECT_EQ(orvo_caller_settings_reset(s, defaults), ORVO_CALLER_OK);
        for (const char* line : lines)
            EXPECT_EQ(orvo_caller_settings_set_line(s, line), ORVO_CALLER_OK) << orvo_caller_settings_error(s);
    }
    ~Settings() { orvo_caller_settings_free(s); }
    // Initialised before the constructor's body runs, so the reset there already has its object.
    OrvoCallerSettings* s = orvo_caller_settings_new();
};

// Ties a caller's life to a scope. The tests lean on this: an orvomath caller must be gone before
// the next one is made, so many of them sit in blocks of their own.
struct Caller {
    explicit Caller(OrvoCallerSettings* s) : c(orvo_caller_new(s)) { EXPECT_NE(c, nullptr); }
    ~Caller() { orvo_caller_free(c); }
    OrvoCaller* c;
};

// Two passes: the first counts the samples to size the buffer, the second fills it. This works
// because counting does not step the caller, so the replay starts from the same state.
std::vector<OrvoCallerSample> Replay(OrvoCaller* c, const OrvoCallerLog& log, OrvoCallerReplaySummary* summary) {
    size_t n = 0;
    EXPECT_EQ(orvo_caller_log_samples(c, &log, &n), ORVO_CALLER_OK) << orvo_caller_error(c);
    std::vector<OrvoCallerSample> out(n);
    EXPECT_EQ(orvo_caller_replay(c, &log, out.data(), out.size(), summary), ORVO_CALLER_OK) << orvo_caller_error(c);
    return out;
}

// Stricter than ==: 0.0 and -0.0 differ here, while two NaNs with the same bits agree.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One set-up for both sides of the comparison. The settings lines go to the C interface as they
// are and to the rig rewritten as command-line options.
struct PipelineCase {
    const char* name;
    std::vector<const char*> settings;
    const char* defaults;
    double rate_hz;
    rig::Vec3 gyro_signs, acc_signs, mag_signs;
};

// GoogleTest finds this by its name and shows the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const PipelineCase& c, std::ostream* os) { *os << c.name; }

class SameAsReplayPipeline : public testing::TestWithParam<PipelineCase> {};

// Bit for bit the samples orvo_replay writes (before its formatting).
TEST_P(SameAsReplayPipeline, OnTheRecording) {
    const PipelineCase& p = GetParam();
    const Log& l = Recording();
    Settings settings(p.settings, p.defaults);
    Caller caller(settings.s);

    rig::ReplayOptions options;
    {
        // The rig's options from the same lines, through its command line.
        std::vector<std::string> args = {"replay", std::string("--defaults=") + p.defaults};
        // Turns a settings line into an option: "gain = 0.2" splits at the '=', loses the spaces
        // next to it and becomes "--gain=0.2".
        for (const char* line : p.settings) {
            std::string text = line;
            const std::size_t eq = text.find('=');
            std::string name = text.substr(0, eq), value = text.substr(eq + 1);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            args.push_back("--" + name + "=" + value);
        }
        // The pointers are taken once args is complete; a later push_back could move the strings
        // and leave them dangling.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // The set of defaults is the starting point, and the loop below then applies the options
        // on top of it.
        rig::CallerOptions cli(rig::starting_defaults(static_cast<int>(argv.size()), argv.data(), {}));
        rig::ArgList list(static_cast<int>(argv.size()), argv.data());
        while (!list.done()) {
            const std::string opt = list.take_option();
            ASSERT_TRUE(cli.take(opt, list)) << opt;
        }
        options.caller = cli.config;
    }
    options.rate_hz = p.rate_hz;
    options.gyro_signs = p.gyro_signs;
    options.acc_signs = p.acc_signs;
    options.mag_signs = p.mag_signs;
    std::vector<rig::ReplaySample> want;
    // The reference result: the pipeline hands its samples to the lambda while the rows are
    // pushed, so want is complete after the loop.
    rig::ReplayPipeline pipeline(options, [&want](const rig::ReplaySample& s) { want.push_back(s); });
    for (const rig::LogRow& row : l.rows) pipeline.push(row);

    OrvoCallerLog log = LogOf(l);
    log.rate_hz = p.rate_hz;
    // The rig keeps signs as vectors and the C struct as arrays; both lists are in the order
    // gyroscope, accelerometer, magnetometer and must stay in step.
    const rig::Vec3* signs[] = {&p.gyro_signs, &p.acc_signs, &p.mag_signs};
    double* to[] = {log.gyro_signs, log.acc_signs, log.mag_signs};
    for (int k = 0; k < 3; ++k) {
        to[k][0] = signs[k]->x;
        to[k][1] = signs[k]->y;
        to[k][2] = signs[k]->z;
    }
    OrvoCallerReplaySummary summary{};
    const std::vector<OrvoCallerSample> got = Replay(caller.c, log, &summary);
    // Must stop the test on a mismatch, because the loop below indexes want by the positions of
    // got.
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(summary.samples, want.size());
    EXPECT_EQ(summary.rows, l.rows.size());
    // The C interface counts replaced readings since the caller's creation. The caller is new
    // here, so the figure is that of this one log and can be compared with the pipeline's.
    EXPECT_EQ(summary.acc_replaced, pipeline.summary().acc_replaced);
    EXPECT_EQ(summary.mag_replaced, pipeline.summary().mag_replaced);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const OrvoCallerOrientation& o = got[i].orientation;
        const rig::Orientation& w = want[i].orientation;
        // Paired field by field because the two sample types are different structs. The time is
        // compared as well, so a shift of the grid would show.
        const double pairs[][2] = {{got[i].time_s, want[i].time},
                                   {o.roll_rad, w.roll},
                                   {o.pitch_rad, w.pitch},
                                   {o.yaw_rad, w.yaw},
                                   {o.heading_abs_rad, w.heading_abs},
                                   {o.loc_acc_g[0], w.loc_acc.x},
                                   {o.loc_acc_g[1], w.loc_acc.y},
                                   {o.loc_acc_g[2], w.loc_acc.z},
                                   {o.gyro_bias_dps[0], want[i].gyro_bias_dps.x},
                                   {o.gyro_bias_dps[1], want[i].gyro_bias_dps.y},
                                   {o.gyro_bias_dps[2], want[i].gyro_bias_dps.z}};
        for (const auto& pair : pairs) ASSERT_TRUE(SameBits(pair[0], pair[1])) << "sample " << i;
    }
    // Equal to one replay's samples: the counting pass inside Replay() must have added none.
    EXPECT_EQ(orvo_caller_samples(caller.c), static_cast<long>(want.size()));
}

// kZUp turns y and z round. A level device that reads 0, 0, 1 on its accelerometer then gives the
// 0, 0, -1 that orvo_caller_step() documents for level.
const rig::Vec3 kZUp{1, -1, -1}, kSame{1, 1, 1};

// Between them the cases take both timings, times and a fixed rate, both sets of defaults, and
// signs that differ between the sensors. The names end up in the test names, so they must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsReplayPipeline,
    testing::Values(PipelineCase{"exact_resample_z_up", {}, "exact", 0.0, kZUp, kZUp, kZUp},
                    PipelineCase{"scale_rate_mode_223",
                                 {"timing = scale", "mode = 223", "options = 7", "inclination = 69.5"},
                                 "exact",
                                 100.0,
                                 kZUp,
                                 kZUp,
                                 kZUp},
                    PipelineCase{"real_defaults_conditioned", {"mag_delay = 0.065"}, "real", 0.0, kZUp, kZUp, kZUp},
                    PipelineCase{"per_sensor_signs_deadband",
                                 {"deadband = 2", "gain = 0.2", "align = 0", "mode_code = 511"},
                                 "exact",
                                 0.0,
                                 kZUp,
                                 kZUp,
                                 {-1, 1, -1}}),
    [](const testing::TestParamInfo<PipelineCase>& info) { return std::string(info.param.name); });

// A whole replay serves as the reference; one cut short by a full buffer and one stopped by its
// sink must each give its exact beginning.
TEST(CallerC, SinkAndBufferSeeTheSameSamplesAndStopWhereAsked) {
    const Log& l = Recording();
    const OrvoCallerLog log = LogOf(l);
    Settings settings({});
    // One orvomath caller at a time (see OneOrvomathCallerAtATime).
    std::vector<OrvoCallerSample> all;
    {
        // The block frees this caller before the next one is made.
        Caller full(settings.s);
        all = Replay(full.c, log, nullptr);
    }
    // Makes sure that 500 and 700 samples below are real cuts, not the whole log.
    ASSERT_GT(all.size(), 1000u);

    std::vector<OrvoCallerSample> part(500);
    OrvoCallerReplaySummary summary{};
    {
        Caller small(settings.s);
        // The summary is filled although the call fails, which the check for 500 samples below
        // relies on.
        EXPECT_EQ(orvo_caller_replay(small.c, &log, part.data(), part.size(), &summary), ORVO_CALLER_SMALL_BUFFER);
        EXPECT_NE(std::string(orvo_caller_error(small.c)).find("the output holds 500 samples"), std::string::npos);
    }
    EXPECT_EQ(summary.samples, 500u);
    // Comparing raw bytes works because the sample is made of doubles alone, with no padding
    // between them.
    EXPECT_EQ(std::memcmp(part.data(), all.data(), 500 * sizeof(OrvoCallerSample)), 0);

    // What the sink works on. The callback is a plain function pointer and can capture nothing, so
    // this reaches it through user.
    struct Kept {
        std::vector<OrvoCallerSample> samples;
        std::size_t stop_after;
    } kept{{}, 700};
    const OrvoCallerSink sink = [](const OrvoCallerSample* s, void* user) {
        Kept& k = *static_cast<Kept*>(user);
        k.samples.push_back(*s);
        // Non-zero asks for the stop: the 700th sample is kept first and then ends the replay.
        return k.samples.size() == k.stop_after ? 1 : 0;
    };
    Caller sunk(settings.s);
    EXPECT_EQ(orvo_caller_replay_each(sunk.c, &log, sink, &kept, &summary), ORVO_CALLER_STOPPED);
    // The sample at which the sink stopped is included, as it was delivered.
    EXPECT_EQ(summary.samples, 700u);
    ASSERT_EQ(kept.samples.size(), 700u);
    EXPECT_EQ(std::memcmp(kept.samples.data(), all.data(), 700 * sizeof(OrvoCallerSample)), 0);
}

// The message is a fragment to look for, so a case can leave out wording that it does not test.
struct SettingCase {
    const char* line;
    int status;
    const char* message;  // "" for none
};

// The table's names, aliases and ranges, its words in the messages.
TEST(CallerC, SettingsByNameWithTheTablesMessages) {
    // The accepted lines vary the form: an alias with '-' for '_', no spaces, a plus sign, lists
    // of three and nine numbers. The refused ones cover range, NaN, trailing text, an empty value,
    // a wrong count, a fraction for a whole number, unknown words and names, and a missing '='.
    const SettingCase cases[] = {
        {"gain = 0.2", ORVO_CALLER_OK, ""},
        {"comp-gain=+0.25", ORVO_CALLER_OK, ""},
        {"gyro_sensitivity = 5, 5, 4", ORVO_CALLER_OK, ""},
        {"timing = scale", ORVO_CALLER_OK, ""},
        {"mag_soft_iron = 1,0,0, 0,1,0, 0,0,1", ORVO_CALLER_OK, ""},
        {"filter = orvomath", ORVO_CALLER_OK, ""},
        {"gain = 2", ORVO_CALLER_BAD_VALUE, "gain: expected a number from 0 to 1, got '2'"},
        {"gain = nan", ORVO_CALLER_BAD_VALUE, "gain: expected a number from 0 to 1, got 'nan'"},
        {"gain = 0.1x", ORVO_CALLER_BAD_VALUE, "gain: expected a number from 0 to 1, got '0.1x'"},
        {"gain =", ORVO_CALLER_BAD_VALUE, "gain: expected a number from 0 to 1, got ''"},
        {"deadband = 1,2", ORVO_CALLER_BAD_VALUE, "deadband: expected one or three numbers from 0 to 100, got '1,2'"},
        {"calc_options = 1.5", ORVO_CALLER_BAD_VALUE, "calc_options: expected a whole number from 0 to 15"},
        {"gyro_sensitivity = 0", ORVO_CALLER_BAD_VALUE, "above 0 and up to 1000, got '0'"},
        {"mode = 5", ORVO_CALLER_BAD_VALUE, "mode: expected 222, 223, 511 or 1023, got '5' (allow any mode"},
        {"timing = nearest", ORVO_CALLER_BAD_VALUE, "timing: expected resample or scale, got 'nearest'"},
        {"filter = kalman", ORVO_CALLER_BAD_VALUE, "filter: expected "},
        {"comp_gian = 0.1", ORVO_CALLER_UNKNOWN_SETTING, "unknown setting 'comp_gian'"},
        {"gain 0.1", ORVO_CALLER_BAD_VALUE, "expected name = value, got 'gain 0.1'"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.line);
        // New settings for each case, so that no value or message is left from the one before.
        OrvoCallerSettings* s = orvo_caller_settings_new();
        EXPECT_EQ(orvo_caller_settings_set_line(s, c.line), c.status);
        const std::string message = orvo_caller_settings_error(s);
        // Needs an exact comparison: a search for "" succeeds in any string and would prove
        // nothing.
        if (c.message[0] == '\0')
            EXPECT_EQ(message, "");
        else
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        orvo_caller_settings_free(s);
    }
}

// Follows values from the text and number calls into the record the estimator runs on, including
// what stays after a refusal.
TEST(CallerC, SettingsReachTheRecord) {
    Settings settings({"mode_code = 511", "gain = 0.25", "gyro_sensitivity = 5,5,4", "deadband = 3",
                       "inclination = -20", "gyro_zero_level = 1.9"});
    // Replaces the 0.25 from the lines above, through the record's name for the same setting; the
    // record must show the later value.
    const double gain = 0.5;
    EXPECT_EQ(orvo_caller_settings_set_numbers(settings.s, "comp_gain", &gain, 1), ORVO_CALLER_OK);
    // Two numbers, a count that a per-axis setting does not take: it wants one for all axes or
    // three.
    const double three[] = {1, 2};
    EXPECT_EQ(orvo_caller_settings_set_numbers(settings.s, "deadband", three, 2), ORVO_CALLER_BAD_VALUE);
    EXPECT_STREQ(orvo_caller_settings_error(settings.s),
                 "deadband: expected one or three numbers from 0 to 100, got 1, 2");
    // A choice takes a word, so numbers are refused for it even when the count is 1.
    EXPECT_EQ(orvo_caller_settings_set_numbers(settings.s, "timing", &gain, 1), ORVO_CALLER_BAD_VALUE);
    EXPECT_STREQ(orvo_caller_settings_error(settings.s), "timing: expected resample or scale, got a number");
    Caller caller(settings.s);
    const TrackerState* r = orvo_caller_record(caller.c);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mode_code, ORVO_MODE_511);
    // Exact equality is meant: the value must arrive unchanged, without rounding on the way.
    EXPECT_EQ(r->comp_gain, 0.5);
    // The third axis is the one that differs in "5,5,4", so this shows that the axes are kept
    // apart.
    EXPECT_EQ(r->gyro_sensitivity[2], 4.0);
    // The single 3 was spread over all axes, and the refused pair of numbers above left it alone.
    EXPECT_EQ(r->gyro_deadband[1], 3.0);
    EXPECT_EQ(r->mag_inclination_deg, -20.0);
    EXPECT_EQ(r->gyro_offset[0], 1.9);
}

// The permission is looked at twice, when the mode is set and again when a caller is made.
// Withdrawing it in between must therefore make creation fail, although the settings still hold
// mode 7.
TEST(CallerC, AnyModeOnlyWhenAllowedAtCreation) {
    Settings settings({});
    const double mode = 7;
    EXPECT_EQ(orvo_caller_settings_set_numbers(settings.s, "mode", &mode, 1), ORVO_CALLER_BAD_VALUE);
    EXPECT_EQ(orvo_caller_settings_allow_any_mode(settings.s, 1), ORVO_CALLER_OK);
    EXPECT_EQ(orvo_caller_settings_set_numbers(settings.s, "mode", &mode, 1), ORVO_CALLER_OK);
    orvo_caller_settings_allow_any_mode(settings.s, 0);
    // No caller exists to hold the message, so it is read from the settings.
    EXPECT_EQ(orvo_caller_new(settings.s), nullptr);
    EXPECT_NE(std::string(orvo_caller_settings_error(settings.s)).find("mode: expected 222, 223, 511 or 1023, got 7"),
              std::string::npos);
    orvo_caller_settings_allow_any_mode(settings.s, 1);
    Caller caller(settings.s);
    // The unusual mode reaches the record as given, not replaced by one of the four usual ones.
    EXPECT_EQ(orvo_caller_record(caller.c)->mode_code, 7);
    EXPECT_EQ(orvo_caller_settings_reset(settings.s, "approximate"), ORVO_CALLER_BAD_VALUE);
    EXPECT_STREQ(orvo_caller_settings_error(settings.s), "defaults: expected exact or real, got 'approximate'");
}

TEST(CallerC, TheTableListsEveryRow) {
    // Without this an almost empty table would pass, as the loop below checks just the rows there
    // are.
    ASSERT_GT(orvo_caller_setting_count(), 10u);
    // Set when the row turns up, so that a table without a filter setting fails instead of
    // skipping its checks.
    bool filter_seen = false;
    for (size_t i = 0; i < orvo_caller_setting_count(); ++i) {
        OrvoCallerSettingInfo info;
        ASSERT_EQ(orvo_caller_setting_info(i, &info), ORVO_CALLER_OK);
        EXPECT_NE(info.name[0], '\0');
        EXPECT_NE(info.expected[0], '\0');
        if (std::strcmp(info.name, "filter") == 0) {
            filter_seen = true;
            EXPECT_STREQ(info.kind, "choice");
            EXPECT_NE(std::strstr(info.choices, "orvomath"), nullptr);
        }
    }
    EXPECT_TRUE(filter_seen);
    OrvoCallerSettingInfo info;
    // The count itself is the first index past the end.
    EXPECT_EQ(orvo_caller_setting_info(orvo_caller_setting_count(), &info), ORVO_CALLER_BAD_ARGUMENT);
}

// Each kind of refusal must leave the record byte for byte as it was, leave the sample count alone
// and give its exact message.
TEST(CallerC, RefusedSamplesChangeNothing) {
    Settings settings({});
    Caller caller(settings.s);
    const double g[3] = {1, 2, 3}, a[3] = {0, 0, -1}, m[3] = {20, 0, 40};
    OrvoCallerOrientation o;
    // One good sample first, so the comparison is made on a record already in use.
    ASSERT_EQ(orvo_caller_step(caller.c, g, a, m, 1.0, &o), ORVO_CALLER_OK);
    TrackerState before;
    // A copy is needed, because orvo_caller_record() gives a pointer to the live record, which
    // would always equal itself.
    std::memcpy(&before, orvo_caller_record(caller.c), sizeof before);
    // Each array has one bad axis, in varying places, so the messages must name the right one.
    const double nan_g[3] = {NAN, 0, 0}, inf_a[3] = {0, INFINITY, -1}, fast_g[3] = {0, 0, 20000},
                 far_m[3] = {0, 2e6, 0};
    // One argument is wrong in each case and the rest are good, which ties the message to its
    // cause. The upper limit of period_scale is a day in samples: 86400 s times 125 is 10,800,000,
    // printed as 1.08e+07.
    struct {
        const double *g, *a, *m;
        double period;
        int status;
        const char* message;
    } cases[] = {
        {nan_g, a, m, 1.0, ORVO_CALLER_BAD_READING, "gyro x is nan: every reading must be finite"},
        {g, inf_a, m, 1.0, ORVO_CALLER_BAD_READING, "acc y is inf: every reading must be finite"},
        {fast_g, a, m, 1.0, ORVO_CALLER_BAD_READING, "gyro z is 20000, beyond +-10000"},
        {g, a, far_m, 1.0, ORVO_CALLER_BAD_READING, "mag y is 2e+06, beyond +-1e+06"},
        {g, a, m, 0.0, ORVO_CALLER_BAD_ARGUMENT, "period_scale: expected a number above 0, at most 1.08e+07, got 0"},
        {g, a, m, NAN, ORVO_CALLER_BAD_ARGUMENT, "period_scale: expected a number above 0, at most 1.08e+07, got nan"},
        {g, a, m, 1e300, ORVO_CALLER_BAD_ARGUMENT,
         "period_scale: expected a number above 0, at most 1.08e+07, got 1e+300"},
        {g, a, m, INFINITY, ORVO_CALLER_BAD_ARGUMENT,
         "period_scale: expected a number above 0, at most 1.08e+07, got inf"},
        {g, nullptr, m, 1.0, ORVO_CALLER_BAD_ARGUMENT, "no gyroscope, accelerometer or magnetometer reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(orvo_caller_step(caller.c, c.g, c.a, c.m, c.period, &o), c.status);
        EXPECT_STREQ(orvo_caller_error(caller.c), c.message);
    }
    // Checked once after all the refusals, so a change made by any of them would show here.
    EXPECT_EQ(std::memcmp(&before, orvo_caller_record(caller.c), sizeof before), 0);
    EXPECT_EQ(orvo_caller_samples(caller.c), 1);
    ASSERT_EQ(orvo_caller_step(caller.c, g, a, m, 1.0, &o), ORVO_CALLER_OK);
    // A success clears the message that the last refusal left.
    EXPECT_STREQ(orvo_caller_error(caller.c), "");
}

// Starts from a good log, spoils one thing per case and expects counting and replaying to refuse
// it with the same status and text.
TEST(CallerC, RefusedLogsNameTheRow) {
    const std::size_t n = 40;
    std::vector<double> time(n), gyro(3 * n, 0.0), acc(3 * n, 0.0), mag(3 * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Rows 10 ms apart, from 0 to 0.39 s, so the times in the expected messages can be worked
        // out from the row number.
        time[i] = i * 0.01;
        // A level device at rest in a constant field: readings that are within the limits on every
        // row.
        acc[3 * i + 2] = -1.0;
        mag[3 * i] = 20.0;
        mag[3 * i + 2] = 40.0;
    }
    struct Case {
        const char* name;
        // Gets the log and the copied arrays, so a case can spoil a field or a single reading. The
        // magnetometer array is not passed and is shared by all cases.
        void (*change)(OrvoCallerLog&, std::vector<double>& t, std::vector<double>& g, std::vector<double>& a);
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"time not rising",
         [](OrvoCallerLog&, std::vector<double>& t, std::vector<double>&, std::vector<double>&) { t[10] = t[9]; },
         ORVO_CALLER_BAD_TIME, "row 10: time 0.090000 s does not come after the previous row's 0.090000 s"},
        {"gap",
         [](OrvoCallerLog&, std::vector<double>& t, std::vector<double>&, std::vector<double>&) {
             // Moves row 20 and all later ones by 2 s. Row 20 then lies at 2.20 s and row 19 at
             // 0.19 s, a gap of 2.01 s, while the other rows keep their 10 ms spacing.
             for (std::size_t i = 20; i < t.size(); ++i) t[i] += 2.0;
         },
         ORVO_CALLER_BAD_TIME,
         "row 20: time 2.200000 s comes 2.010000 s after the previous row's, more than max_gap_s 1.000000 s"},
        {"time nan",
         [](OrvoCallerLog&, std::vector<double>& t, std::vector<double>&, std::vector<double>&) { t[4] = NAN; },
         ORVO_CALLER_BAD_READING, "time row 4 is nan: every time must be finite"},
        {"acc nan",
         [](OrvoCallerLog&, std::vector<double>&, std::vector<double>&, std::vector<double>& a) { a[3 * 7 + 1] = NAN; },
         ORVO_CALLER_BAD_READING, "acc row 7, y is nan: every reading must be finite"},
        {"gyro beyond",
         [](OrvoCallerLog&, std::vector<double>&, std::vector<double>& g, std::vector<double>&) {
             // Element 6 of the flat array: the x axis of row 2.
             g[3 * 2] = -20000.0;
         },
         ORVO_CALLER_BAD_READING, "gyro row 2, x is -20000, beyond +-10000"},
        {"rate",
         [](OrvoCallerLog& l, std::vector<double>&, std::vector<double>&, std::vector<double>&) { l.rate_hz = 0.5; },
         ORVO_CALLER_BAD_ARGUMENT, "rate_hz: 0.5 is outside 1 to 10000"},
        {"gap limit",
         [](OrvoCallerLog& l, std::vector<double>&, std::vector<double>&, std::vector<double>&) { l.max_gap_s = 0.0; },
         ORVO_CALLER_BAD_ARGUMENT, "max_gap_s: 0 is outside above 0 to 86400"},
        {"signs",
         [](OrvoCallerLog& l, std::vector<double>&, std::vector<double>&, std::vector<double>&) {
             // Zero would wipe out the axis, and the message must show all three signs as they
             // were given.
             l.mag_signs[1] = 0.0;
         },
         ORVO_CALLER_BAD_ARGUMENT, "mag_signs: expected three signs, each 1 or -1, got 1, 0, 1"},
        {"no rows",
         [](OrvoCallerLog& l, std::vector<double>&, std::vector<double>&, std::vector<double>&) { l.rows = 0; },
         ORVO_CALLER_BAD_ARGUMENT, "the log has no rows"},
        {"no times",
         [](OrvoCallerLog& l, std::vector<double>&, std::vector<double>&, std::vector<double>&) { l.time_s = nullptr; },
         ORVO_CALLER_BAD_ARGUMENT, "the log lacks its times (or a rate) or a sensor's readings"},
    };
    Settings settings({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New copies, so a spoiled value does not carry over into the next case.
        std::vector<double> t = time, g = gyro, a = acc;
        OrvoCallerLog log;
        orvo_caller_log_init(&log);
        log.rows = n;
        log.time_s = t.data();
        log.gyro_dps = g.data();
        log.acc_g = a.data();
        log.mag = mag.data();
        // Runs after the pointers are set, so that a case can also clear one of them. The changes
        // must not resize the vectors, or those pointers would dangle.
        c.change(log, t, g, a);
        // Made anew in each round and freed at its end, since just one orvomath caller may live at
        // a time.
        Caller caller(settings.s);
        std::size_t samples = 0;
        EXPECT_EQ(orvo_caller_log_samples(caller.c, &log, &samples), c.status);
        EXPECT_STREQ(orvo_caller_error(caller.c), c.message);
        // Ample room: the unspoiled log gives 49 samples, so a full buffer cannot hide the
        // expected status.
        std::vector<OrvoCallerSample> out(100);
        EXPECT_EQ(orvo_caller_replay(caller.c, &log, out.data(), out.size(), nullptr), c.status);
        EXPECT_STREQ(orvo_caller_error(caller.c), c.message);
    }
    // A time column is not needed with a rate; then the rows give the times.
    OrvoCallerLog log;
    // Leaves time_s null, which is what this part is about.
    orvo_caller_log_init(&log);
    log.rows = n;
    log.gyro_dps = gyro.data();
    log.acc_g = acc.data();
    log.mag = mag.data();
    log.rate_hz = 100.0;
    Caller caller(settings.s);
    OrvoCallerReplaySummary summary{};
    const std::vector<OrvoCallerSample> out = Replay(caller.c, log, &summary);
    // 0.39 s divided by 8 ms is 48.75, so the grid points 0 to 48 fall inside the log, 49 in all.
    EXPECT_EQ(out.size(), 49u);  // 0 to 0.39 s on the 8 ms grid
    EXPECT_EQ(summary.rows, n);
}

// Compares a centred run with a plain one over the same samples, to show that re-centring alters
// the angles reported but not the estimator.
TEST(CallerC, RecentreMakesTheLastAttitudeTheCentre) {
    Settings settings({});
    // Tilted and turned: pitch and yaw far from zero.
    const double g[3] = {0, 0, 0}, a[3] = {0.5, 0, -0.866}, m[3] = {10, 15, 40};
    // 50 degrees per second over 25 samples of 1/125 s makes the 10 degrees of turn expected
    // below.
    const double turn[3] = {0, 0, 50};
    // The same samples without re-centring first (one orvomath caller at a time).
    OrvoCallerOrientation p, p_last;
    {
        Caller plain(settings.s);
        for (int i = 0; i < 30; ++i) ASSERT_EQ(orvo_caller_step(plain.c, g, a, m, 1.0, &p), ORVO_CALLER_OK);
        for (int i = 0; i < 25; ++i) ASSERT_EQ(orvo_caller_step(plain.c, turn, a, m, 1.0, &p), ORVO_CALLER_OK);
        ASSERT_EQ(orvo_caller_step(plain.c, turn, a, m, 1.0, &p_last), ORVO_CALLER_OK);
    }
    Caller centred(settings.s);
    OrvoCallerOrientation o;
    // Asked before any sample: there is no orientation to centre on yet.
    EXPECT_EQ(orvo_caller_recentre(centred.c), ORVO_CALLER_NO_SAMPLE);
    EXPECT_STREQ(orvo_caller_error(centred.c), "no sample to centre on yet");
    for (int i = 0; i < 30; ++i) ASSERT_EQ(orvo_caller_step(centred.c, g, a, m, 1.0, &o), ORVO_CALLER_OK);
    // Without a clear tilt here, the pitch near zero after re-centring would prove nothing.
    ASSERT_GT(std::fabs(o.pitch_rad), 0.3);
    ASSERT_EQ(orvo_caller_recentre(centred.c), ORVO_CALLER_OK);
    for (int i = 0; i < 25; ++i) {  // 10 degrees about the body's z
        ASSERT_EQ(orvo_caller_step(centred.c, turn, a, m, 1.0, &o), ORVO_CALLER_OK);
    }
    EXPECT_NEAR(o.roll_rad, 0.0, 0.02);
    EXPECT_NEAR(o.pitch_rad, 0.0, 0.02);
    // 10 degrees is 0.175 rad; the bounds leave room for the estimator's own corrections.
    EXPECT_GT(o.yaw_rad, 0.1);
    EXPECT_LT(o.yaw_rad, 0.2);
    // The plain run still shows the tilt, so the small pitch above comes from the centre.
    EXPECT_GT(std::fabs(p.pitch_rad), 0.3);
    // The absolute heading does not follow the centre, so it must match the plain run to the bit.
    EXPECT_TRUE(SameBits(o.heading_abs_rad, p.heading_abs_rad));
    orvo_caller_clear_centre(centred.c);
    ASSERT_EQ(orvo_caller_step(centred.c, turn, a, m, 1.0, &o), ORVO_CALLER_OK);
    // With the centre cleared, the next sample equals the plain run's in all its bytes:
    // re-centring left no trace in the estimator.
    EXPECT_EQ(std::memcmp(&o, &p_last, sizeof o), 0);
}

// The library keeps its averaging windows per process: a second live
// orvomath caller is refused with the reason, on this thread or another;
// orvoahrs callers live side by side; and a caller made after the first is
// freed gives what the first gave alone.
TEST(CallerC, OneOrvomathCallerAtATime) {
    const double g[3] = {15, -10, 20}, a[3] = {0.1, 0.2, -0.97}, m[3] = {20, 0, 40};
    const double shake[3] = {300, -200, 400};
    Settings settings({});
    // Steps c through n samples whose rates depend on the index alone, so two callers given the
    // same arguments see identical input.
    const auto run = [&](OrvoCaller* c, const double* gyro, int n) {
        std::vector<OrvoCallerOrientation> out(n);
        for (int i = 0; i < n; ++i) {
            // A rate that keeps changing: never still, so the windows run by their counters.
            const double w[3] = {gyro[0] + 3.0 * std::cos(0.5 * i), gyro[1] + 2.0 * std::sin(0.7 * i),
                                 gyro[2] * (1.0 + 0.5 * std::sin(0.3 * i))};
            EXPECT_EQ(orvo_caller_step(c, w, a, m, 1.0, &out[i]), ORVO_CALLER_OK);
        }
        return out;
    };
    std::vector<OrvoCallerOrientation> first;
    {
        Caller one(settings.s);
        // Tried from this thread and from another, because the limit holds for the process and not
        // per thread.
        for (bool other_thread : {false, true}) {
            OrvoCaller* two = nullptr;
            if (other_thread) {
                // The join comes before two is read, so the other thread has finished writing it.
                std::thread([&] { two = orvo_caller_new(settings.s); }).join();
            } else {
                two = orvo_caller_new(settings.s);
            }
            EXPECT_EQ(two, nullptr);
            // Null when the test passes. Should a caller have been made after all, this frees it,
            // so it does not also spoil the later steps.
            orvo_caller_free(two);
            EXPECT_NE(std::string(orvo_caller_settings_error(settings.s))
                          .find("another caller with the orvomath filter is live in this process"),
                      std::string::npos)
                << orvo_caller_settings_error(settings.s);
        }
        // The reference run, from the first orvomath caller this test makes.
        first = run(one.c, g, 300);
        run(one.c, shake, 50);  // leaves the windows short
    }
    {
        Caller again(settings.s);
        ASSERT_NE(again.c, nullptr) << orvo_caller_settings_error(settings.s);
        // The same 300 samples after the shaking: if any counter survived from the first caller,
        // the results would differ.
        const std::vector<OrvoCallerOrientation> second = run(again.c, g, 300);
        EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof first[0]), 0);
    }
    Settings ahrs({"filter = orvoahrs"});
    // All three live at once. z can be made because the block above has already freed its orvomath
    // caller.
    Caller x(ahrs.s), y(ahrs.s), z(settings.s);
    EXPECT_NE(x.c, nullptr);
    EXPECT_NE(y.c, nullptr);
    EXPECT_NE(z.c, nullptr);  // an orvomath caller beside orvoahrs ones
}

// Creation allocates; samples, whole replays and their checks do not.
// A log's text read as orvo_replay reads it: the same rows, counted
// alone with no output, a bad line named, nothing allocated.
TEST(CallerC, LogTextGivesOrvoReplaysRows) {
    const Log& l = Recording();
    std::ifstream in(ORVO_RECORDING, std::ios::binary);
    // The whole file in binary, so the line ends reach the reader as they are stored.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Room for one row more than the recording has, so an extra row would show in the count and
    // not as a full buffer.
    std::vector<double> out(10 * (l.rows.size() + 1));
    char error[400];
    std::size_t rows = 0;
    // Buffers and text are ready by now; between the two switches of counting just the call under
    // test runs.
    allocations = 0;
    counting = true;
    const int status =
        orvo_caller_read_log_text(text.data(), text.size(), out.data(), out.size() / 10, &rows, error, sizeof error);
    // Switched off before the checks, which may allocate.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    ASSERT_EQ(status, ORVO_CALLER_OK) << error;
    ASSERT_EQ(rows, l.rows.size());
    // Each 97th row is compared, which spreads the check over the whole file at little cost.
    for (std::size_t i = 0; i < rows; i += 97) {
        EXPECT_EQ(out[10 * i], l.time[i]);
        for (int k = 0; k < 3; ++k) {
            // Columns of a row: 0 is the time, 1 to 3 the gyroscope, 4 to 6 the accelerometer and
            // 7 to 9 the magnetometer.
            EXPECT_EQ(out[10 * i + 1 + k], l.gyro[3 * i + k]);
            EXPECT_EQ(out[10 * i + 4 + k], l.acc[3 * i + k]);
            EXPECT_EQ(out[10 * i + 7 + k], l.mag[3 * i + k]);
        }
    }
    std::size_t counted = 0;
    // A null output with capacity 0 is a request to count, not a buffer too small.
    EXPECT_EQ(orvo_caller_read_log_text(text.data(), text.size(), nullptr, 0, &counted, error, sizeof error),
              ORVO_CALLER_OK);
    EXPECT_EQ(counted, rows);
    // Room for three rows: the call fails, yet the count must be that of the whole text, so a user
    // can size the buffer from it.
    EXPECT_EQ(orvo_caller_read_log_text(text.data(), text.size(), out.data(), 3, &counted, error, sizeof error),
              ORVO_CALLER_SMALL_BUFFER);
    EXPECT_EQ(counted, rows);
    const std::string bad = "t,gx,gy,gz,ax,ay,az,mx,my,mz\r\n0,0,0,0,0,0,-1,20,0,40\r\n\r\n0.01,0,0,0,0,0,-1,20,0\r\n";
    EXPECT_EQ(orvo_caller_read_log_text(bad.data(), bad.size(), out.data(), 10, &counted, error, sizeof error),
              ORVO_CALLER_BAD_LINE);
    EXPECT_STREQ(
        error, "line 4: expected 10 columns (time, gyroscope x y z, accelerometer x y z, magnetometer x y z), found 9");
    // The one good row before the bad line is still reported.
    EXPECT_EQ(counted, 1u);
}

TEST(CallerC, NoAllocationOnceCreated) {
    const Log& l = Recording();
    const OrvoCallerLog log = LogOf(l);
    // Both sets of defaults, each with a magnetometer delay, so that the settings' optional stages
    // are covered as well.
    for (const char* defaults : {"exact", "real"}) {
        SCOPED_TRACE(defaults);
        Settings settings({"mag_delay = 0.05"}, defaults);
        Caller caller(settings.s);
        // Allocated before counting starts; a replay that did not fit would show in the status
        // below.
        std::vector<OrvoCallerSample> out(20000);
        const double g[3] = {1, 2, 3}, a[3] = {0, 0, -1}, m[3] = {20, 0, 40}, bad[3] = {NAN, 0, 0};
        OrvoCallerOrientation o;
        OrvoCallerReplaySummary summary;
        std::size_t n = 0;
        allocations = 0;
        counting = true;
        for (int i = 0; i < 1000; ++i) orvo_caller_step(caller.c, g, a, m, 1.0, &o);
        // A refusal belongs in the count too: writing its message must not allocate either.
        orvo_caller_step(caller.c, bad, a, m, 1.0, &o);
        orvo_caller_log_samples(caller.c, &log, &n);
        // The status is kept and checked once counting is off.
        const int status = orvo_caller_replay(caller.c, &log, out.data(), out.size(), &summary);
        orvo_caller_recentre(caller.c);
        orvo_caller_step(caller.c, g, a, m, 1.0, &o);
        counting = false;
        EXPECT_EQ(status, ORVO_CALLER_OK);
        // Makes sure that a replay of real length ran, since one that failed early would allocate
        // nothing as well.
        EXPECT_GT(summary.samples, 10000u);
        EXPECT_EQ(allocations.load(), 0);
    }
    // The counter works: creation is counted.
    allocations = 0;
    // A control for the zero above: if the replaced operator new were not the one the library
    // uses, this part would count nothing and fail.
    counting = true;
    OrvoCallerSettings* s = orvo_caller_settings_new();
    OrvoCaller* c = orvo_caller_new(s);
    counting = false;
    // At least one allocation for the settings and one for the caller.
    EXPECT_GE(allocations.load(), 2);
    orvo_caller_free(c);
    orvo_caller_settings_free(s);
}

}  // namespace
