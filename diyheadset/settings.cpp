/*
 * Reads the settings text line by line into a Settings and stops at the first error with a message
 * naming the line. Each name is looked up among the library's own keys, then in the caller core's
 * table, and the row found parses and stores the value. Per-sensor signs are the exception: they
 * are kept in Pending and copied over after the last line.
 */
#include "settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baud_range.h"
#include "caller_settings.h"
#include "text_fields.h"

namespace diy {

namespace {

const unsigned long kMinBaud = DIY_BAUD_MIN;
const unsigned long kMaxBaud = DIY_BAUD_MAX;
const int kMaxPort = 256;

// Accepts the prefix in either case and stores it in capitals: "com3" becomes "COM3". The length
// test comes first, so the three letters can be indexed and at least one character is left for the
// number.
bool ParsePort(const char* value, Settings& s) {
    if (std::strlen(value) < 4 || (value[0] != 'C' && value[0] != 'c') || (value[1] != 'O' && value[1] != 'o') ||
        (value[2] != 'M' && value[2] != 'm'))
        return false;
    long n = 0;
    if (!ParseWhole(value + 3, n) || n < 1 || n > kMaxPort) return false;
    std::snprintf(s.port, sizeof s.port, "COM%ld", n);
    return true;
}

// Parses into a local array and copies only when all three values pass, so a bad line leaves the
// old signs as they were.
bool ParseSigns(const char* value, double out[3]) {
    double v[3];
    if (SplitNumbers(value, v, 3) != 3) return false;
    for (double x : v)
        if (x != 1.0 && x != -1.0) return false;
    std::memcpy(out, v, sizeof v);
    return true;
}

// What the file sets beside the caller's table: the per-sensor signs wait
// until the whole file is read, so that "signs" comes first whatever the
// line order.
struct Pending {
    bool set[3] = {false, false, false};
    double signs[3][3] = {};
};

// The unnamed Pending parameter is there to fit the one function type that the key table calls
// through.
bool ApplyPort(const char* value, Settings& s, Pending&) { return ParsePort(value, s); }

bool ApplyBaud(const char* value, Settings& s, Pending&) {
    long n = 0;
    if (!ParseWhole(value, n) || n < static_cast<long>(kMinBaud) || n > static_cast<long>(kMaxBaud)) return false;
    s.baud = static_cast<unsigned long>(n);
    return true;
}

// Sets all three sensors alike; a sensor's own key replaces its copy at the end of ParseSettings.
bool ApplySigns(const char* value, Settings& s, Pending&) {
    if (!ParseSigns(value, s.gyro_signs)) return false;
    std::memcpy(s.acc_signs, s.gyro_signs, sizeof s.acc_signs);
    std::memcpy(s.mag_signs, s.gyro_signs, sizeof s.mag_signs);
    return true;
}

// Sensor is the index into Pending: 0 gyroscope, 1 accelerometer, 2 magnetometer, the same order
// as the array at the end of ParseSettings.
template <int Sensor>
bool ApplySensorSigns(const char* value, Settings&, Pending& p) {
    if (!ParseSigns(value, p.signs[Sensor])) return false;
    p.set[Sensor] = true;
    return true;
}

// One row per key of the library's own: its name, its parser and what it
// accepts (for the error message).
struct Key {
    const char* name;
    bool (*apply)(const char* value, Settings& s, Pending& p);
    const char* expected;
};

const Key kKeys[] = {
    {"port", ApplyPort, "COM1 to COM256"},
    {"baud", ApplyBaud, "a whole number from " DIY_BAUD_RANGE_TEXT},
    {"signs", ApplySigns, "three signs, each 1 or -1, e.g. 1,-1,-1"},
    {"gyro_signs", ApplySensorSigns<0>, "three signs, each 1 or -1"},
    {"acc_signs", ApplySensorSigns<1>, "three signs, each 1 or -1"},
    {"mag_signs", ApplySensorSigns<2>, "three signs, each 1 or -1"},
};

// A setting of the caller core's table.
bool ApplyCallerSetting(const orvocall::SettingRow& entry, const char* value, Settings& s) {
    using orvocall::SettingKind;
    // A choice is matched as text, so it goes on unparsed; the other kinds become numbers first,
    // one for a whole number and up to nine otherwise.
    if (entry.kind == SettingKind::choice)
        return orvocall::set_caller_choice(entry, value, s.caller) == orvocall::SettingError::none;
    double v[9];
    int n = 0;
    if (entry.kind == SettingKind::whole) {
        long whole = 0;
        if (!ParseWhole(value, whole)) return false;
        v[0] = static_cast<double>(whole);
        n = 1;
    } else {
        n = SplitNumbers(value, v, 9);
        if (n < 0) return false;
    }
    return orvocall::set_caller_setting(entry, v, n, s.caller) == orvocall::SettingError::none;
}

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r'; }

const Key* FindKey(const char* name) {
    for (const Key& key : kKeys)
        if (std::strcmp(key.name, name) == 0) return &key;
    return nullptr;
}

}  // namespace

// Values are stored as their lines are read, so after a false return settings may already hold
// those of the lines before the error.
bool ParseSettings(const char* text, size_t length, Settings& settings, char* error, size_t error_size) {
    const size_t kMaxLine = 256;
    Pending pending;
    size_t pos = 0;
    // A UTF-8 byte order mark, as some editors write one.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    // UTF-16 (Notepad's "Unicode"): a byte order mark, or a zero byte in the first line.
    const bool utf16_mark =
        length >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
    // Without a mark, plain letters still give UTF-16 away: "p" is the bytes 70 00, in either
    // order. The first 64 bytes are searched, or the whole text if it is shorter.
    if (utf16_mark || std::memchr(text, '\0', length < 64 ? length : 64) != nullptr) {
        std::snprintf(error, error_size, "the file is UTF-16 text; save it as ANSI or UTF-8");
        return false;
    }
    // The line each setting was given on (0: not yet): each once.
    unsigned caller_line[orvocall::kMaxCallerSettings] = {};
    unsigned key_line[sizeof kKeys / sizeof kKeys[0]] = {};
    unsigned line_number = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\n') ++end;
        // Counted before anything is skipped, so blank and comment lines keep the messages in step
        // with an editor. Numbering from 1 leaves 0 free to mean "not yet set".
        ++line_number;
        // The part before a comment, whatever the comment's length.
        size_t stop = pos;
        while (stop < end && text[stop] != ';' && text[stop] != '#') ++stop;
        size_t start = pos;
        while (start < stop && IsBlankByte(text[start])) ++start;
        while (stop > start && IsBlankByte(text[stop - 1])) --stop;
        char line[kMaxLine];
        const size_t n = stop - start;
        // Measured without comment and outer blanks: 255 characters fit with the terminator, 256
        // are refused.
        if (n >= kMaxLine) {
            std::snprintf(error, error_size, "line %u: longer than %u characters", line_number,
                          static_cast<unsigned>(kMaxLine - 1));
            return false;
        }
        std::memcpy(line, text + start, n);
        line[n] = '\0';
        // Steps over the line feed; after a last line without one this is length + 1, which also
        // ends the loop.
        pos = end + 1;

        char* content = line;
        if (*content == '\0') continue;
        if (*content == '[') {
            // The section name isn't used, only its form is checked: "[headset]" passes, while
            // "[headset" and "[a=b]" are errors.
            if (content[n - 1] != ']' || std::strchr(content, '=') != nullptr) {
                std::snprintf(error, error_size, "line %u: expected a section [name] or key = value", line_number);
                return false;
            }
            continue;
        }
        char* equals = std::strchr(content, '=');
        if (equals == nullptr) {
            std::snprintf(error, error_size, "line %u: expected key = value", line_number);
            return false;
        }
        *equals = '\0';
        const char* name = Trim(content);
        const char* value = Trim(equals + 1);
        const Key* key = FindKey(name);
        const orvocall::SettingRow* entry = key == nullptr ? orvocall::find_caller_setting(name) : nullptr;
        // The row's place in its table picks the slot that remembers its line: "port" is row 0 of
        // kKeys. An unknown name has no slot and gets its own message further down.
        unsigned* first = entry != nullptr ? &caller_line[entry - orvocall::kCallerSettings]
                          : key != nullptr ? &key_line[key - kKeys]
                                           : nullptr;
        if (first != nullptr && *first != 0) {
            std::snprintf(error, error_size, "line %u: %s: set again (first on line %u)", line_number, name, *first);
            return false;
        }
        if (first != nullptr) *first = line_number;
        if (entry != nullptr) {
            if (!ApplyCallerSetting(*entry, value, settings)) {
                char expected[96];
                orvocall::describe_setting(*entry, expected, sizeof expected);
                std::snprintf(error, error_size, "line %u: %s: expected %s, got '%s'", line_number, name, expected,
                              value);
                return false;
            }
            continue;
        }
        if (key == nullptr) {
            std::snprintf(error, error_size, "line %u: unknown setting '%s'", line_number, name);
            return false;
        }
        if (!key->apply(value, settings, pending)) {
            std::snprintf(error, error_size, "line %u: %s: expected %s, got '%s'", line_number, name, key->expected,
                          value);
            return false;
        }
    }
    // Applied last: "gyro_signs = 1,1,1" above "signs = -1,-1,-1" still leaves the gyroscope at
    // 1,1,1 and the other two sensors at -1,-1,-1.
    double* sensors[3] = {settings.gyro_signs, settings.acc_signs, settings.mag_signs};
    for (int i = 0; i < 3; ++i)
        if (pending.set[i]) std::memcpy(sensors[i], pending.signs[i], sizeof pending.signs[i]);
    if (error_size > 0) error[0] = '\0';
    return true;
}

}  // namespace diy
