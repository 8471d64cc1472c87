/*
 * Turns command-line text into range-checked numbers and a CallerConfig, reporting every rejected
 * value by throwing UsageError. ArgList walks argv and hands CallerOptions::take an option name,
 * and take then pulls that option's value from the same walker. The settings come from the caller
 * core's table, which drives both the parsing and the help text, so the two agree on names.
 * starting_defaults scans argv by itself, and its result is meant to seed CallerOptions before the
 * walk begins. check belongs after the last option, because --any-mode may follow --mode.
 */
#include "cli_options.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "caller_settings.h"
#include "csv_io.h"

namespace rig {

namespace {

// %g keeps six significant digits, so 0.05 prints as "0.05" but 1000000 as "1e+06"; the longest
// such text fits well inside 32 bytes.
std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

[[noreturn]] void out_of_range(const std::string& option, const std::string& value, const std::string& range) {
    throw UsageError(option + ": " + quote_field(value) + " is out of range (" + range + ")");
}

}  // namespace

// Skips the program name. With argc 0 both iterators are argv, which gives an empty list instead
// of a range that runs backwards.
ArgList::ArgList(int argc, char** argv) : args_(argv + (argc > 0 ? 1 : 0), argv + argc) {}

// Needs !done(). A bare "--" is too short to count, and a single dash does not qualify either, so
// "-5" stays a positional or a value.
bool ArgList::is_option() const { return args_[pos_].size() > 2 && args_[pos_].compare(0, 2, "--") == 0; }

// Splits at the first '=' only: "--a=b=c" gives the name "--a" and the pending value "b=c". The
// flag is set anew for each option, so a value left unread by one option cannot reach the next.
std::string ArgList::take_option() {
    std::string a = args_[pos_++];
    const std::size_t eq = a.find('=');
    has_pending_ = eq != std::string::npos;
    if (has_pending_) {
        pending_value_ = a.substr(eq + 1);
        a.resize(eq);
    }
    return a;
}

// A pending "=value" wins, even when it is empty. Otherwise the next argument is consumed whatever
// it looks like, including one that starts with "--".
std::string ArgList::take_value(const std::string& option) {
    if (has_pending_) {
        has_pending_ = false;
        return pending_value_;
    }
    if (done()) throw UsageError(option + " needs a value");
    return args_[pos_++];
}

std::string ArgList::take_positional() { return args_[pos_++]; }

void ArgList::no_value(const std::string& option) {
    if (has_pending_) throw UsageError(option + " takes no value");
}

double parse_double_arg(const std::string& option, const std::string& value, double min, double max) {
    double v = 0.0;
    if (!parse_number(value, v)) throw UsageError(option + ": " + quote_field(value) + " is not a number");
    // The test is negated as a whole so that a NaN, which fails both comparisons, would be refused
    // as well.
    if (!(v >= min && v <= max)) out_of_range(option, value, number_text(min) + " to " + number_text(max));
    return v;
}

double parse_positive_arg(const std::string& option, const std::string& value, double min, double max) {
    double v = 0.0;
    if (!parse_number(value, v)) throw UsageError(option + ": " + quote_field(value) + " is not a number");
    if (!(v > min && v <= max))
        out_of_range(option, value, "above " + number_text(min) + ", at most " + number_text(max));
    return v;
}

// std::from_chars takes a minus but no plus, hence the skipped '+'. It also stops at the first
// character it cannot use, so success needs r.ptr at the end: "12abc" and "1e3" leave text over
// and are refused.
long long parse_int_arg(const std::string& option, const std::string& value, long long min, long long max) {
    const char* first = value.data();
    const char* last = value.data() + value.size();
    if (first != last && *first == '+') ++first;
    long long v = 0;
    const auto r = std::from_chars(first, last, v);
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    // A string of digits too long for long long gets the range message; if other text follows the
    // digits, the value falls through to "not a whole number".
    if (r.ec == std::errc::result_out_of_range && r.ptr == last) out_of_range(option, value, range);
    if (first == last || r.ec != std::errc() || r.ptr != last)
        throw UsageError(option + ": " + quote_field(value) + " is not a whole number");
    if (v < min || v > max) out_of_range(option, value, range);
    return v;
}

std::uint64_t parse_uint64_arg(const std::string& option, const std::string& value) {
    const char* first = value.data();
    const char* last = value.data() + value.size();
    if (first != last && *first == '+') ++first;
    unsigned long long v = 0;
    // A leading minus is turned into an error by hand so that it can be told apart below: "-5" is
    // then reported as out of range, not as something other than a number.
    const auto r = (first != last && *first == '-') ? std::from_chars_result{first, std::errc::invalid_argument}
                                                    : std::from_chars(first, last, v);
    if (r.ec == std::errc::result_out_of_range && r.ptr == last)
        out_of_range(option, value, "0 to 18446744073709551615");
    if (first == last || r.ec != std::errc() || r.ptr != last) {
        if (first != last && *first == '-') out_of_range(option, value, "0 to 18446744073709551615");
        throw UsageError(option + ": " + quote_field(value) + " is not a whole number");
    }
    return v;
}

Vec3 parse_signs_arg(const std::string& option, const std::string& value) {
    const std::vector<std::string> parts = split_fields(value);
    double s[3];
    bool ok = parts.size() == 3;
    // The loop stops at the first bad part, and a count other than three never enters it, so
    // parts[i] stays in bounds and s is read below only when all three were set.
    for (std::size_t i = 0; ok && i < 3; ++i) ok = parse_number(parts[i], s[i]) && (s[i] == 1.0 || s[i] == -1.0);
    if (!ok) throw UsageError(option + ": expected three signs such as 1,-1,-1, got " + quote_field(value));
    return {s[0], s[1], s[2]};
}

bool is_defined_mode(long long mode) {
    return mode == ORVO_MODE_222 || mode == ORVO_MODE_223 || mode == ORVO_MODE_511 || mode == ORVO_MODE_1023;
}

namespace {

// Whole limits are printed as integers because %g would shorten a large one: 2147483647 would read
// 2.14748e+09.
std::string range_text(const orvocall::SettingRow& entry) {
    if (entry.kind == orvocall::SettingKind::whole)
        return std::to_string(static_cast<long long>(entry.min)) + " to " +
               std::to_string(static_cast<long long>(entry.max));
    return number_text(entry.min) + " to " + number_text(entry.max);
}

// One number of a setting, with the messages of the single-number options.
double setting_number(const std::string& option, const orvocall::SettingRow& entry, const std::string& value) {
    using orvocall::SettingKind;
    if (entry.kind == SettingKind::whole)
        return static_cast<double>(parse_int_arg(option, value, entry.min, entry.max));
    // With above_min set, the lower limit itself is refused: for a minimum of 0, the value 0 fails
    // and 0.001 passes this bound.
    if (entry.above_min) return parse_positive_arg(option, value, entry.min, entry.max);
    return parse_double_arg(option, value, entry.min, entry.max);
}

}  // namespace

namespace {

CallerConfig defaults_named(const std::string& word) {
    if (word == "exact") return orvocall::exact_defaults();
    if (word == "real") return orvocall::real_sensor_defaults();
    if (word == "real-orvomath") return orvocall::real_sensor_defaults(orvocall::Filter::orvomath);
    throw UsageError("--defaults: expected exact, real or real-orvomath, got " + quote_field(word));
}

}  // namespace

// Runs over argv apart from ArgList, since the defaults must be in place before any other option
// changes them. A later --defaults replaces an earlier one completely, but each word met is still
// checked. A final "--defaults" without a value is passed over here; CallerOptions::take reports
// it.
CallerConfig starting_defaults(int argc, char** argv, const CallerConfig& fallback) {
    CallerConfig c = fallback;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--defaults" && i + 1 < argc)
            c = defaults_named(argv[++i]);
        else if (a.rfind("--defaults=", 0) == 0)
            c = defaults_named(a.substr(11));
    }
    return c;
}

const char* const kDefaultsHelp =
    "  --defaults SET     what the caller settings start from: real (chosen on real\n"
    "                     sensors with ground truth: filter orvoahrs at its defaults, options\n"
    "                     15, gain 0.2, sensitivity 50, no conditioning gates; what orvo_stream,\n"
    "                     orvo_replay and the headset library start from), exact (the exact\n"
    "                     library with the maker's settings: Orvomath, options 15, gain 0.05,\n"
    "                     sensitivity 5, no conditioning; the rig's simulated sensor, the\n"
    "                     golden results byte for byte) or real-orvomath (the best found for\n"
    "                     Orvomath on real sensors: options 15, gain 0.2, sensitivity 50,\n"
    "                     gravity carried through acceleration (acc gate 0.03 g, 5 deg,\n"
    "                     time 2 s), the field carried in turns over 30 deg/s)\n";

// Returns false for a name not in the table, before touching the value, so the caller can still
// try the option elsewhere. The option must begin with "--", as take_option returns it, because
// two characters are cut off for the lookup.
bool CallerOptions::take(const std::string& option, ArgList& args) {
    using orvocall::SettingError;
    using orvocall::SettingKind;
    if (option == "--defaults") {
        // The result is dropped; the call consumes the value and rejects an unknown word.
        defaults_named(args.take_value(option));  // applied by starting_defaults
        return true;
    }
    if (option == "--any-mode") {
        args.no_value(option);
        any_mode_ = true;
        return true;
    }
    const orvocall::SettingRow* entry = orvocall::find_caller_setting(option.substr(2).c_str());
    if (entry == nullptr) return false;
    const std::string value = args.take_value(option);
    if (entry->kind == SettingKind::choice) {
        if (orvocall::set_caller_choice(*entry, value.c_str(), config) != SettingError::none) {
            char words[96];
            orvocall::describe_setting(*entry, words, sizeof words);
            throw UsageError(option + ": expected " + words + ", got " + quote_field(value));
        }
        return true;
    }
    std::vector<std::string> fields = split_fields(value);
    // Single-number kinds keep the text whole, so "1,2" is reported as not a number instead of as
    // a wrong count.
    if (entry->kind == SettingKind::whole || entry->kind == SettingKind::number) fields = {value};
    double v[9];
    int n = 0;
    // Guards v, which holds nine numbers, the size of a matrix. With ten or more fields nothing is
    // parsed and the count error is raised below.
    const bool count_ok = fields.size() <= 9;
    for (std::size_t k = 0; count_ok && k < fields.size(); ++k) v[n++] = setting_number(option, *entry, fields[k]);
    const SettingError e =
        count_ok ? orvocall::set_caller_setting(*entry, v, n, config, true) : SettingError::wrong_count;
    // Each number has already passed its own range check in setting_number; this covers a range
    // error found when the setting is applied, and quotes the whole value.
    if (e == SettingError::out_of_range) out_of_range(option, value, range_text(*entry));
    if (e != SettingError::none) {
        char expected[96];
        orvocall::describe_setting(*entry, expected, sizeof expected);
        throw UsageError(option + ": expected " + expected + ", got " + quote_field(value));
    }
    return true;
}

// Tests the final config, so a mode that came from the starting defaults is held to the same rule
// as one given by --mode.
void CallerOptions::check() const {
    if (!any_mode_ && !is_defined_mode(config.mode_code))
        throw UsageError("--mode: " + std::to_string(config.mode_code) +
                         " is not one of 222, 223, 511, 1023 (--any-mode allows any 32-bit value)");
}

namespace {

// "--gain X", the name with '-' for '_' and what it takes.
std::string option_synopsis(const orvocall::SettingRow& entry) {
    using orvocall::SettingKind;
    std::string option = std::string("--") + entry.name;
    for (char& c : option)
        if (c == '_') c = '-';
    switch (entry.kind) {
    case SettingKind::whole:
        return option + " N";
    case SettingKind::number:
        return option + " X";
    case SettingKind::per_axis:
        return option + " X[,Y,Z]";
    case SettingKind::vector3:
        return option + " X,Y,Z";
    case SettingKind::matrix9:
        return option + " A11,...,A33";
    case SettingKind::choice:
        return option + " WORD";
    }
    // Reached only for a kind that no case names; the option is then shown without a value.
    return option;
}

}  // namespace

// Builds one entry per table row, in table order. The defaults shown are those of the config
// passed in, so it should be the one the program really starts from.
std::string caller_options_help(const CallerConfig& defaults) {
    std::string text =
        "Caller settings (also by the names of the record's fields: --comp-gain,\n"
        "--calc-options, ...; '-' and '_' alike; the headset's settings file takes the\n"
        "same names and ranges):\n"
        "  --any-mode         allow a --mode outside the four\n";
    for (std::size_t i = 0; i < orvocall::kCallerSettingCount; ++i) {
        const orvocall::SettingRow& entry = orvocall::kCallerSettings[i];
        char expected[96], value[160];
        orvocall::describe_setting(entry, expected, sizeof expected);
        orvocall::format_setting(entry, defaults, value, sizeof value);
        text += "  " + option_synopsis(entry);
        if (entry.alias != nullptr) text += std::string(" (") + entry.alias + ")";
        text += "\n      " + std::string(entry.help) + "\n      " + expected;
        if (entry.unit[0] != '\0') text += std::string(" (") + entry.unit + ")";
        text += std::string("\n      default ") + value + ", in " + orvocall::place_name(entry.acts) + "\n";
        // Indents each line of details. A null or empty text adds nothing, and a final newline
        // adds no blank line: "a\nb\n" gives two lines.
        for (const char* line = entry.details; line != nullptr && *line != '\0';) {
            const char* end = std::strchr(line, '\n');
            const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - line) : std::strlen(line);
            text += "       " + std::string(line, length) + "\n";
            line = end != nullptr ? end + 1 : line + length;
        }
    }
    return text;
}

}  // namespace rig
