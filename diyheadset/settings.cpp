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

bool ParsePort(const char* value, Settings& s) {
    if (std::strlen(value) < 4 || (value[0] != 'C' && value[0] != 'c') || (value[1] != 'O' && value[1] != 'o') ||
        (value[2] != 'M' && value[2] != 'm'))
        return false;
    long n = 0;
    if (!ParseWhole(value + 3, n) || n < 1 || n > kMaxPort) return false;
    std::snprintf(s.port, sizeof s.port, "COM%ld", n);
    return true;
}

bool ParseSigns(const char* value, double out[3]) {
    double v[3];
    if (SplitNumbers(value, v, 3) != 3) return false;
    for (double x : v)
        if (x != 1.0 && x != -1.0) return false;
    std::memcpy(out, v, sizeof v);
    return true;
}

// What each key accepts, for the error message.
struct Key {
    const char* name;
    const char* expected;
};

const Key kKeys[] = {
    {"port", "COM1 to COM256"},
    {"baud", "a whole number from " DIY_BAUD_RANGE_TEXT},
    {"signs", "three signs, each 1 or -1, e.g. 1,-1,-1"},
    {"gyro_signs", "three signs, each 1 or -1"},
    {"acc_signs", "three signs, each 1 or -1"},
    {"mag_signs", "three signs, each 1 or -1"},
};

// Keys other than the per-sensor signs.
bool ApplyKey(int key, const char* value, Settings& s) {
    long n = 0;
    switch (key) {
    case 0:
        return ParsePort(value, s);
    case 1:
        if (!ParseWhole(value, n) || n < static_cast<long>(kMinBaud) || n > static_cast<long>(kMaxBaud)) return false;
        s.baud = static_cast<unsigned long>(n);
        return true;
    case 2:
        if (!ParseSigns(value, s.gyro_signs)) return false;
        std::memcpy(s.acc_signs, s.gyro_signs, sizeof s.acc_signs);
        std::memcpy(s.mag_signs, s.gyro_signs, sizeof s.mag_signs);
        return true;
    }
    return false;
}

// A setting of the caller core's table.
bool ApplyCallerSetting(const orvocall::SettingSpec& spec, const char* value, Settings& s) {
    using orvocall::SettingKind;
    if (spec.kind == SettingKind::choice)
        return orvocall::set_caller_choice(spec, value, s.caller) == orvocall::SettingError::none;
    double v[9];
    int n = 0;
    if (spec.kind == SettingKind::whole) {
        long whole = 0;
        if (!ParseWhole(value, whole)) return false;
        v[0] = static_cast<double>(whole);
        n = 1;
    } else {
        n = SplitNumbers(value, v, 9);
        if (n < 0) return false;
    }
    return orvocall::set_caller_setting(spec, v, n, s.caller) == orvocall::SettingError::none;
}

int FindKey(const char* name) {
    for (int i = 0; i < static_cast<int>(sizeof kKeys / sizeof kKeys[0]); ++i)
        if (std::strcmp(kKeys[i].name, name) == 0) return i;
    return -1;
}

}  // namespace

bool ParseSettings(const char* text, size_t length, Settings& settings, char* error, size_t error_size) {
    const size_t kMaxLine = 256;
    // "signs" comes before the per-sensor signs whatever the line order.
    bool per_sensor_set[3] = {false, false, false};
    double per_sensor[3][3];
    size_t pos = 0;
    // A UTF-8 byte order mark, as some editors write one.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    unsigned line_number = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\n') ++end;
        ++line_number;
        char line[kMaxLine];
        const size_t n = end - pos;
        if (n >= kMaxLine) {
            std::snprintf(error, error_size, "line %u: longer than %u characters", line_number,
                          static_cast<unsigned>(kMaxLine - 1));
            return false;
        }
        std::memcpy(line, text + pos, n);
        line[n] = '\0';
        pos = end + 1;

        char* comment = std::strpbrk(line, ";#");
        if (comment != nullptr) *comment = '\0';
        char* content = Trim(line);
        if (*content == '\0' || *content == '[') continue;
        char* equals = std::strchr(content, '=');
        if (equals == nullptr) {
            std::snprintf(error, error_size, "line %u: expected key = value", line_number);
            return false;
        }
        *equals = '\0';
        const char* name = Trim(content);
        const char* value = Trim(equals + 1);
        const int key = FindKey(name);
        const orvocall::SettingSpec* spec = key < 0 ? orvocall::find_caller_setting(name) : nullptr;
        if (spec != nullptr) {
            if (!ApplyCallerSetting(*spec, value, settings)) {
                char expected[96];
                orvocall::describe_setting(*spec, expected, sizeof expected);
                std::snprintf(error, error_size, "line %u: %s: expected %s, got '%s'", line_number, name, expected,
                              value);
                return false;
            }
            continue;
        }
        if (key < 0) {
            std::snprintf(error, error_size, "line %u: unknown setting '%s'", line_number, name);
            return false;
        }
        const bool per_sensor_key = key >= 3 && key <= 5;
        const bool ok = per_sensor_key ? ParseSigns(value, per_sensor[key - 3]) : ApplyKey(key, value, settings);
        if (per_sensor_key && ok) per_sensor_set[key - 3] = true;
        if (!ok) {
            std::snprintf(error, error_size, "line %u: %s: expected %s, got '%s'", line_number, name,
                          kKeys[key].expected, value);
            return false;
        }
    }
    double* sensors[3] = {settings.gyro_signs, settings.acc_signs, settings.mag_signs};
    for (int i = 0; i < 3; ++i)
        if (per_sensor_set[i]) std::memcpy(sensors[i], per_sensor[i], sizeof per_sensor[i]);
    if (error_size > 0) error[0] = '\0';
    return true;
}

}  // namespace diy
