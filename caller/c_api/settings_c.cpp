// The settings half of the C interface: the table's rows by name, values
// as text or numbers, the table's checks and its words in the messages.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "c_api_objects.h"
#include "caller_settings.h"

using orvocall::SettingError;
using orvocall::SettingKind;
using orvocall::SettingRow;
using orvocall_c::fail;
using orvocall_c::ok;

namespace {

// The words a C caller sees for a row's kind. The switch has no default, so a compiler that warns
// about unhandled enumerators can point here when a kind is added; a value outside the enum falls
// through to "".
const char* kind_name(SettingKind kind) {
    switch (kind) {
    case SettingKind::whole:
        return "whole";
    case SettingKind::number:
        return "number";
    case SettingKind::per_axis:
        return "per_axis";
    case SettingKind::vector3:
        return "vector3";
    case SettingKind::matrix9:
        return "matrix9";
    case SettingKind::choice:
        return "choice";
    }
    return "";
}

// The terminating NUL is not a blank, so a loop that skips blanks forward stops at the end of a
// string without a length check.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One finite number filling [first, last) but for blanks around it.
bool parse_number(const char* first, const char* last, double& value) {
    while (first < last && is_blank(*first)) ++first;
    while (last > first && is_blank(last[-1])) --last;
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over by
    // hand: "+0.25" is read as 0.25.
    if (first < last && *first == '+') ++first;
    if (first == last || *first == '+') return false;
    // from_chars does not depend on the locale, so the decimal point is the same everywhere. It
    // stops at the first character that does not fit: "0.1x" gives 0.1 but leaves r.ptr at the x,
    // short of `last`, and is refused. It also reads "nan" and "inf", which isfinite turns away.
    const std::from_chars_result r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

// Numbers with commas between: their count, or -1 for a field that is no
// number or more than max_count of them.
int parse_numbers(const char* text, double* values, int max_count) {
    // For "1,2" the first pass stores 1 and finds the comma, the second stores 2, finds none and
    // returns 2. Empty text or a trailing comma leaves an empty field, which gives -1. Fields
    // before a bad one are already in `values`, so the array means nothing after -1.
    int count = 0;
    const char* end = text + std::strlen(text);
    for (const char* first = text;; ++count) {
        const char* comma = static_cast<const char*>(std::memchr(first, ',', static_cast<std::size_t>(end - first)));
        const char* last = comma != nullptr ? comma : end;
        // The count is tested before values[count] is written, so one field too many is refused
        // without touching memory past the array.
        if (count == max_count || !parse_number(first, last, values[count])) return -1;
        if (comma == nullptr) return count + 1;
        first = comma + 1;
    }
}

// "2", "0.1": the shortest of %g and %.17g that reads back the same.
void format_number(double v, char* text, std::size_t size) {
    // 0.1 prints as "0.1" and reads back equal, so it stays. A third prints as "0.333333", which
    // reads back as another number, so it is printed again with 17 digits, enough to restore any
    // double. A NaN compares unequal to itself and takes the second form too, still as "nan".
    std::snprintf(text, size, "%g", v);
    if (std::strtod(text, nullptr) != v) std::snprintf(text, size, "%.17g", v);
}

// Builds the one message shape shared by text and numbers. It opens with the name as the caller
// gave it, so a setting addressed by its alias is answered under that alias, and the expected part
// comes from the table row. `got` arrives ready to print: quoted for text, bare for numbers.
int value_error(OrvoCallerSettings& s, const char* name, const SettingRow& entry, SettingError e, const char* got) {
    char expected[96];
    orvocall::describe_setting(entry, expected, sizeof expected);
    return fail(s.error, ORVO_CALLER_BAD_VALUE, "%s: expected %s, got %.200s%s", name, expected, got,
                e == SettingError::not_a_mode ? " (allow any mode for another 32-bit value)" : "");
}

// On an unknown name the message is already written here, so the caller has just to return the
// status.
const SettingRow* find(OrvoCallerSettings& s, const char* name) {
    const SettingRow* entry = orvocall::find_caller_setting(name);
    if (entry == nullptr) fail(s.error, ORVO_CALLER_UNKNOWN_SETTING, "unknown setting '%.200s'", name);
    return entry;
}

}  // namespace

namespace orvocall_c {

// Taking the array by reference keeps its size, so vsnprintf cuts a long message to fit and still
// terminates it. The status is handed back so that a call can fail in one return statement. No
// argument may point into `error`, which is being overwritten while the arguments are read.
int fail(char (&error)[kErrorSize], int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, sizeof error, format, args);
    va_end(args);
    return status;
}

}  // namespace orvocall_c

extern "C" {

size_t orvo_caller_setting_count(void) { return orvocall::kCallerSettingCount; }

int orvo_caller_setting_info(size_t index, OrvoCallerSettingInfo* info) {
    // There is no settings object here to hold a message, so the status is the whole answer, and
    // `info` is left as it was.
    if (info == nullptr || index >= orvocall::kCallerSettingCount) return ORVO_CALLER_BAD_ARGUMENT;
    const SettingRow& entry = orvocall::kCallerSettings[index];
    info->name = entry.name;
    info->alias = entry.alias != nullptr ? entry.alias : "";
    info->kind = kind_name(entry.kind);
    info->choices = entry.choices != nullptr ? entry.choices : "";
    info->unit = entry.unit;
    info->help = entry.help;
    // The other texts are pointers into the table; this one is composed for the row, so it is
    // written into the caller's own struct and lives as long as that does.
    orvocall::describe_setting(entry, info->expected, sizeof info->expected);
    return ORVO_CALLER_OK;
}

// The nothrow form turns a lack of memory into NULL, since an exception must not cross into a C
// caller.
OrvoCallerSettings* orvo_caller_settings_new(void) { return new (std::nothrow) OrvoCallerSettings(); }

// Deleting a null pointer does nothing, so NULL is accepted.
void orvo_caller_settings_free(OrvoCallerSettings* settings) { delete settings; }

// Replaces the whole configuration, so settings made earlier are lost and a reset belongs before
// them. any_mode is not part of the configuration and keeps its value. With a null or unknown word
// nothing is replaced.
int orvo_caller_settings_reset(OrvoCallerSettings* s, const char* defaults) {
    if (s == nullptr) return ORVO_CALLER_BAD_ARGUMENT;
    if (defaults != nullptr && std::strcmp(defaults, "exact") == 0)
        s->config = orvocall::exact_defaults();
    else if (defaults != nullptr && std::strcmp(defaults, "real") == 0)
        s->config = orvocall::real_sensor_defaults();
    else
        return fail(s->error, ORVO_CALLER_BAD_VALUE, "defaults: expected exact or real, got '%.200s'",
                    defaults != nullptr ? defaults : "");
    return ok(s->error);
}

int orvo_caller_settings_set(OrvoCallerSettings* s, const char* name, const char* value) {
    if (s == nullptr) return ORVO_CALLER_BAD_ARGUMENT;
    if (name == nullptr || value == nullptr) return fail(s->error, ORVO_CALLER_BAD_ARGUMENT, "no name or no value");
    const SettingRow* entry = find(*s, name);
    if (entry == nullptr) return ORVO_CALLER_UNKNOWN_SETTING;
    char quoted[256];
    // At most 200 characters of the value, two quotes and the terminator make 203 bytes, within
    // the buffer.
    std::snprintf(quoted, sizeof quoted, "'%.200s'", value);
    SettingError e = SettingError::none;
    if (entry->kind == SettingKind::choice) {
        const char* first = value;
        const char* last = value + std::strlen(value);
        while (first < last && is_blank(*first)) ++first;
        while (last > first && is_blank(last[-1])) --last;
        char word[64];
        // The word needs room for its terminator, so 63 characters is the longest that is looked
        // up; a longer one is refused as an unknown choice.
        if (last - first >= static_cast<long>(sizeof word)) {
            e = SettingError::bad_choice;
        } else {
            std::memcpy(word, first, static_cast<std::size_t>(last - first));
            word[last - first] = '\0';
            e = orvocall::set_caller_choice(*entry, word, s->config);
        }
    } else {
        // Nine is the most numbers a kind takes (matrix9). A field that is no number is reported
        // as a wrong count, and either way the message states what the setting expects.
        double v[9];
        const int n = parse_numbers(value, v, 9);
        e = n < 0 ? SettingError::wrong_count : orvocall::set_caller_setting(*entry, v, n, s->config, s->any_mode);
    }
    if (e != SettingError::none) return value_error(*s, name, *entry, e, quoted);
    return ok(s->error);
}

int orvo_caller_settings_set_line(OrvoCallerSettings* s, const char* line) {
    if (s == nullptr) return ORVO_CALLER_BAD_ARGUMENT;
    if (line == nullptr) return fail(s->error, ORVO_CALLER_BAD_ARGUMENT, "no line");
    const char* equals = std::strchr(line, '=');
    const char* first = line;
    // Without an equals sign the name is left empty, so the trimming loops do not run and the
    // check below refuses the line. The first equals sign is the one that splits it.
    const char* last = equals != nullptr ? equals : line;
    while (first < last && is_blank(*first)) ++first;
    while (last > first && is_blank(last[-1])) --last;
    char name[64];
    if (equals == nullptr || first == last)
        return fail(s->error, ORVO_CALLER_BAD_VALUE, "expected name = value, got '%.200s'", line);
    if (last - first >= static_cast<long>(sizeof name))
        return fail(s->error, ORVO_CALLER_UNKNOWN_SETTING, "unknown setting '%.*s'", static_cast<int>(last - first),
                    first);
    // The name ends in the middle of the line, so it is copied to be terminated. The value runs to
    // the line's own end and is passed on in place.
    std::memcpy(name, first, static_cast<std::size_t>(last - first));
    name[last - first] = '\0';
    const char* value = equals + 1;
    while (is_blank(*value)) ++value;
    return orvo_caller_settings_set(s, name, value);
}

int orvo_caller_settings_set_numbers(OrvoCallerSettings* s, const char* name, const double* values, size_t count) {
    if (s == nullptr) return ORVO_CALLER_BAD_ARGUMENT;
    if (name == nullptr || (values == nullptr && count > 0))
        return fail(s->error, ORVO_CALLER_BAD_ARGUMENT, "no name or no values");
    const SettingRow* entry = find(*s, name);
    if (entry == nullptr) return ORVO_CALLER_UNKNOWN_SETTING;
    // A double in %.17g takes at most 24 characters, so nine of them with eight separators and the
    // closing ", ..." come to 237, which fits.
    char got[256] = "";
    if (entry->kind == SettingKind::choice) {
        std::snprintf(got, sizeof got, "%s", count == 1 ? "a number" : "numbers");
    } else {
        for (std::size_t i = 0; i < count && i < 9; ++i) {
            char one[32];
            format_number(values[i], one, sizeof one);
            const std::size_t used = std::strlen(got);
            std::snprintf(got + used, sizeof got - used, "%s%s", i > 0 ? ", " : "", one);
        }
        if (count > 9) std::snprintf(got + std::strlen(got), sizeof got - std::strlen(got), ", ...");
        if (count == 0) std::snprintf(got, sizeof got, "no number");
    }
    // A count above 9 is refused before the cast to int, so a huge count is not narrowed into a
    // valid one.
    const SettingError e =
        entry->kind == SettingKind::choice || count > 9
            ? SettingError::wrong_count
            : orvocall::set_caller_setting(*entry, values, static_cast<int>(count), s->config, s->any_mode);
    if (e != SettingError::none) return value_error(*s, name, *entry, e, got);
    return ok(s->error);
}

int orvo_caller_settings_allow_any_mode(OrvoCallerSettings* s, int allow) {
    if (s == nullptr) return ORVO_CALLER_BAD_ARGUMENT;
    // Changes the permission alone. A mode already in the configuration is not checked here;
    // orvo_caller_new checks it again when a caller is made.
    s->any_mode = allow != 0;
    return ok(s->error);
}

// The pointer is into the settings object itself, so the text changes with the next call on it and
// is gone once it is freed. Copy it to keep it.
const char* orvo_caller_settings_error(const OrvoCallerSettings* s) { return s != nullptr ? s->error : "no settings"; }

}  // extern "C"
