// Every setting of the caller core's table reaches the same field the same
// way from orvo_replay's command line and from the headset's settings
// file, and both refuse the same values out of its range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "caller_settings.h"
#include "cli_options.h"
#include "log_input_options.h"
#include "settings.h"

namespace {

using orvocall::CallerConfig;
using orvocall::SettingKind;
using orvocall::SettingRow;

// Runs one option and its value through the parser of a real command line and returns false for an
// unknown option as well as for a refused value. out is written only on success, so after a
// refusal the caller still holds what it had before.
bool FromCommandLine(const std::string& option, const std::string& value, CallerConfig& out) {
    std::vector<std::string> words = {"prog", option, value};
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay alive and unchanged for as long as
    // args is read.
    for (std::string& w : words) argv.push_back(&w[0]);
    rig::ArgList args(static_cast<int>(argv.size()), argv.data());
    rig::LogInputOptions o(orvocall::real_sensor_defaults());
    try {
        const std::string opt = args.take_option();
        if (!o.take(opt, args)) return false;
        // finish() is inside the try so that a UsageError thrown there counts as a refusal, just
        // like one from take().
        o.finish();
    } catch (const rig::UsageError&) {
        return false;
    }
    out = o.options.caller;
    return true;
}

// The counterpart of FromCommandLine: the pair becomes a one-line file, such as "timing = scale",
// parsed from memory. The error text is dropped because the callers only ask whether the value was
// taken, and out again stays as it was on failure.
bool FromSettingsFile(const std::string& key, const std::string& value, CallerConfig& out) {
    diy::Settings s;
    const std::string text = key + " = " + value + "\n";
    char error[256];
    if (!diy::ParseSettings(text.data(), text.size(), s, error, sizeof error)) return false;
    out = s.caller;
    return true;
}

// Compares with EXPECT rather than ASSERT, so one run reports each field that differs, tagged with
// the setting's name. Doubles are compared exactly: both sides come from the same text, so even a
// last-digit difference means the two paths parse or convert differently.
void ExpectSame(const CallerConfig& a, const CallerConfig& b, const char* name) {
    EXPECT_EQ(a.mode_code, b.mode_code) << name;
    EXPECT_EQ(a.calc_options, b.calc_options) << name;
    EXPECT_EQ(a.comp_gain, b.comp_gain) << name;
    EXPECT_EQ(a.rate_tolerance_deg, b.rate_tolerance_deg) << name;
    EXPECT_EQ(a.mag_inclination_deg, b.mag_inclination_deg) << name;
    EXPECT_EQ(a.gyro_deadband, b.gyro_deadband) << name;
    EXPECT_EQ(a.gyro_sensitivity, b.gyro_sensitivity) << name;
    EXPECT_EQ(a.gyro_zero_level, b.gyro_zero_level) << name;
    EXPECT_EQ(a.align_samples, b.align_samples) << name;
    EXPECT_EQ(a.timing, b.timing) << name;
    const orvocall::Conditioning &x = a.conditioning, &y = b.conditioning;
    EXPECT_EQ(x.acc_gate_g, y.acc_gate_g) << name;
    EXPECT_EQ(x.acc_angle_gate_deg, y.acc_angle_gate_deg) << name;
    EXPECT_EQ(x.acc_time_s, y.acc_time_s) << name;
    EXPECT_EQ(x.mag_time_s, y.mag_time_s) << name;
    EXPECT_EQ(x.mag_rate_gate_dps, y.mag_rate_gate_dps) << name;
    EXPECT_EQ(x.mag_norm_gate, y.mag_norm_gate) << name;
    EXPECT_EQ(x.mag_dip_gate_deg, y.mag_dip_gate_deg) << name;
    EXPECT_EQ(x.mag_delay_s, y.mag_delay_s) << name;
    EXPECT_EQ(x.mag_hard_iron.x, y.mag_hard_iron.x) << name;
    EXPECT_EQ(x.mag_hard_iron.z, y.mag_hard_iron.z) << name;
    EXPECT_EQ(std::memcmp(x.mag_soft_iron, y.mag_soft_iron, sizeof x.mag_soft_iron), 0) << name;
    EXPECT_EQ(a.filter, b.filter) << name;
    EXPECT_EQ(a.ahrs.use_mag, b.ahrs.use_mag) << name;
    EXPECT_EQ(a.ahrs.params.gyro_unit, b.ahrs.params.gyro_unit) << name;
    // Local copies, since a and b are const and the lookup hands back a pointer into the struct it
    // is given.
    OrvoAhrsParams p = a.ahrs.params, q = b.ahrs.params;
    // The library's own list of names drives the loop and a null name ends it, so a parameter
    // added there is compared without a change here.
    for (int i = 0; orvoahrs_param_name(i) != nullptr; ++i)
        EXPECT_EQ(*orvoahrs_param_field(&p, orvoahrs_param_name(i)), *orvoahrs_param_field(&q, orvoahrs_param_name(i)))
            << name << ' ' << orvoahrs_param_name(i);
}

// A value inside the range and one just outside it, as text.
std::string Repeat(const std::string& v, int n) {
    // Starts with one copy and adds n - 1 more: "0.5" with n = 3 gives "0.5,0.5,0.5", and n = 1
    // gives the value without a comma.
    std::string s = v;
    for (int i = 1; i < n; ++i) s += "," + v;
    return s;
}

// How many numbers a row's text must hold; kinds other than the vector and the matrix take a
// single value.
int Count(SettingKind kind) { return kind == SettingKind::vector3 ? 3 : kind == SettingKind::matrix9 ? 9 : 1; }

// Each row goes one of two ways: a choice is tried with a word from the list below, a number with
// values worked out from the row's own range. In both, the accepted value comes first. That proves
// the name is known, so the later refusal can only be about the value.
TEST(SettingsTable, SameNamesAndRangesOnTheCommandLineAndInTheFile) {
    // Both start from the defaults for real sensors.
    const CallerConfig defaults = orvocall::real_sensor_defaults();
    for (std::size_t i = 0; i < orvocall::kCallerSettingCount; ++i) {
        const SettingRow& entry = orvocall::kCallerSettings[i];
        std::string inside, outside;
        // A choice: every word, and one that is not.
        const std::vector<std::pair<std::string, std::string>> choices = {{"filter", "orvomath"},
                                                                          {"ahrs_axes", "6"},
                                                                          {"timing", "scale"},
                                                                          {"readings", "interval"},
                                                                          {"spike_guard", "on"}};
        // The continue statements in the inner loop only move on to the next word, so this flag
        // tells the outer loop that the row is already dealt with.
        bool is_choice = false;
        for (const auto& [setting, word] : choices) {
            if (setting != entry.name) continue;
            is_choice = true;
            // Options are spelled with dashes where the table has underscores: ahrs_axes becomes
            // --ahrs-axes.
            std::string option = "--" + setting;
            for (char& c : option)
                if (c == '_') c = '-';
            CallerConfig from_cli, from_file;
            ASSERT_TRUE(FromCommandLine(option, word, from_cli)) << option << ' ' << word;
            ASSERT_TRUE(FromSettingsFile(setting, word, from_file)) << setting << ' ' << word;
            ExpectSame(from_cli, from_file, entry.name);
            CallerConfig d = defaults;
            EXPECT_NE(std::memcmp(&d, &from_cli, sizeof d), 0) << entry.name;
            EXPECT_FALSE(FromCommandLine(option, "kalman", from_cli)) << option;
            EXPECT_FALSE(FromSettingsFile(setting, "kalman", from_file)) << setting;
        }
        if (is_choice) continue;
        // A new choice row that was not added to the list above stops the test here, instead of
        // being tried with numbers from a range.
        ASSERT_NE(entry.kind, SettingKind::choice) << entry.name << ": a choice without a case here";
        // The limits for mode are written out here rather than taken from the row: 511 is accepted
        // and 512, the next whole number, is refused.
        if (std::string(entry.name) == "mode") {
            inside = "511";
            outside = "512";
        } else {
            // A whole number takes the midpoint rounded down: 0 to 5 gives 2. Other kinds add
            // 0.25, so a range of -10 to 10 gives 0.25 and not 0, a likely default that would hide
            // a setting which never arrived. The range must be at least 0.5 wide, or the value
            // falls outside it.
            const double mid = entry.kind == SettingKind::whole ? std::floor(0.5 * (entry.min + entry.max))
                                                                : 0.5 * (entry.min + entry.max) + 0.25;
            char text[64];
            // 17 significant digits carry a double through text and back unchanged.
            std::snprintf(text, sizeof text, "%.17g", mid);
            inside = Repeat(text, Count(entry.kind));
            std::snprintf(text, sizeof text, "%.17g", entry.max + 1.0);
            outside = Repeat(text, Count(entry.kind));
        }
        std::string option = std::string("--") + entry.name;
        for (char& c : option)
            if (c == '_') c = '-';
        CallerConfig from_cli, from_file;
        ASSERT_TRUE(FromCommandLine(option, inside, from_cli)) << option << ' ' << inside;
        ASSERT_TRUE(FromSettingsFile(entry.name, inside, from_file)) << entry.name << ' ' << inside;
        ExpectSame(from_cli, from_file, entry.name);
        // The value reached the setting: it differs from the default.
        CallerConfig d = defaults;
        EXPECT_NE(std::memcmp(&d, &from_cli, sizeof d), 0) << entry.name;
        // An alias is tried in the settings file only, and must give the same configuration as the
        // main name.
        if (entry.alias != nullptr) {
            CallerConfig by_alias;
            ASSERT_TRUE(FromSettingsFile(entry.alias, inside, by_alias)) << entry.alias;
            ExpectSame(by_alias, from_file, entry.alias);
        }
        EXPECT_FALSE(FromCommandLine(option, outside, from_cli)) << option << ' ' << outside;
        EXPECT_FALSE(FromSettingsFile(entry.name, outside, from_file)) << entry.name << ' ' << outside;
    }
}

// Each ahrs_ setting reaches the orvoahrs parameter of its name, every
// parameter of the library has one, and the library's range is the one
// refused on both paths.
TEST(SettingsTable, EveryEstimatorParameterHasASetting) {
    // Two checks together make the match one to one. The loop below finds a row for each library
    // parameter, and the equal counts at the end then leave no room for a second row on the same
    // parameter or a row naming one the library lacks.
    int settings = 0;
    for (std::size_t i = 0; i < orvocall::kCallerSettingCount; ++i)
        if (orvocall::ahrs_param_of(orvocall::kCallerSettings[i]) != nullptr) ++settings;
    int params = 0;
    for (; orvoahrs_param_name(params) != nullptr; ++params) {
        const char* param = orvoahrs_param_name(params);
        const SettingRow* found = nullptr;
        for (std::size_t i = 0; i < orvocall::kCallerSettingCount; ++i) {
            const char* p = orvocall::ahrs_param_of(orvocall::kCallerSettings[i]);
            if (p != nullptr && std::strcmp(p, param) == 0) found = &orvocall::kCallerSettings[i];
        }
        // Has to be an ASSERT, as found is dereferenced next.
        ASSERT_NE(found, nullptr) << param << " has no setting";
        CallerConfig c;
        // 7.5 is exact in binary, so the comparison below needs no tolerance. It must lie in the
        // range of each parameter; one that excludes it would need its own value here.
        ASSERT_TRUE(FromSettingsFile(found->name, "7.5", c)) << found->name;
        OrvoAhrsParams p = c.ahrs.params;
        EXPECT_EQ(*orvoahrs_param_field(&p, param), 7.5) << found->name;
    }
    EXPECT_EQ(settings, params);
}

// A refusal by the two helpers alone could also mean a misspelt name, so the last step gives the
// same value straight to the library and expects its non-zero answer.
TEST(SettingsTable, TheEstimatorRefusesWhatItCannotUse) {
    // Within the table's 0 to 1e9, outside what the library takes.
    const std::pair<const char*, const char*> refused[] = {{"ahrs_tau_acc", "0"},
                                                           {"ahrs_mag_recovery", "0.5"},
                                                           {"ahrs_bias_sigma_rest", "0"}};
    for (const auto& [name, value] : refused) {
        std::string option = std::string("--") + name;
        for (char& c : option)
            if (c == '_') c = '-';
        CallerConfig c;
        EXPECT_FALSE(FromCommandLine(option, value, c)) << name << ' ' << value;
        EXPECT_FALSE(FromSettingsFile(name, value, c)) << name << ' ' << value;
        // Starting from the defaults leaves the tested value as the only thing the library can
        // object to.
        OrvoAhrsParams p = orvocall::ahrs_default_params();
        ASSERT_NE(orvoahrs_param_set(&p, orvocall::ahrs_param_of(*orvocall::find_caller_setting(name)),
                                     std::stod(value)),
                  0)
            << name;
    }
}

}  // namespace

TEST(SettingsTable, EachRowReadsBackWhatItSets) {
    // Every row's value in one set of defaults, written into the other set
    // through the row and read back: the row's getter and setter reach the
    // same field, and its text is what the settings file takes.
    const CallerConfig from = orvocall::real_sensor_defaults();
    // Each row makes two trips: through text and the settings file, compared as text, then through
    // the getter and setter directly, compared as numbers.
    for (std::size_t i = 0; i < orvocall::kCallerSettingCount; ++i) {
        const SettingRow& entry = orvocall::kCallerSettings[i];
        SCOPED_TRACE(entry.name);
        char text[160];
        orvocall::format_setting(entry, from, text, sizeof text);
        CallerConfig file_config;
        ASSERT_TRUE(FromSettingsFile(entry.name, text, file_config)) << text;
        char back[160];
        orvocall::format_setting(entry, file_config, back, sizeof back);
        EXPECT_STREQ(back, text);
        // The target starts from the other set of defaults, so where the two sets differ, a setter
        // that wrote nothing or wrote elsewhere shows up in the read-back.
        CallerConfig into = orvocall::exact_defaults();
        // Nine is the largest count a row has, that of a matrix.
        double v[9];
        const int n = orvocall::get_caller_setting(entry, from, v);
        // A choice is set by its word, the other kinds by their n numbers.
        if (entry.kind == SettingKind::choice) {
            orvocall::format_setting(entry, from, text, sizeof text);
            ASSERT_EQ(orvocall::set_caller_choice(entry, text, into), orvocall::SettingError::none);
        } else {
            ASSERT_EQ(orvocall::set_caller_setting(entry, v, n, into), orvocall::SettingError::none);
        }
        double w[9];
        // The count has to match before the loop, which reads n entries of both arrays.
        ASSERT_EQ(orvocall::get_caller_setting(entry, into, w), n);
        for (int k = 0; k < n; ++k) EXPECT_EQ(w[k], v[k]);
    }
}

// Covers the joining rule: a single word stands alone, the last two are joined by "or", and
// earlier ones are separated by commas.
TEST(SettingsTable, ChoicesAreDescribedHoweverMany) {
    const struct {
        const char* choices;
        const char* expected;
    } cases[] = {{"one", "one"},
                 {"a|b", "a or b"},
                 {"orvomath|orvoahrs|new", "orvomath, orvoahrs or new"},
                 {"w|x|y|z", "w, x, y or z"}};
    for (const auto& c : cases) {
        // A copy of a real choice row, so the replaced word list never touches the shared table.
        SettingRow row = *orvocall::find_caller_setting("filter");
        row.choices = c.choices;
        char text[96];
        orvocall::describe_setting(row, text, sizeof text);
        EXPECT_STREQ(text, c.expected);
    }
}
