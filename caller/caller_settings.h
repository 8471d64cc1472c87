// One table of the caller's settings, read by every front end: the
// command line of orvo_replay and orvo_stream (--name VALUE) and the
// headset's settings file (name = value). A name is the same in both, with
// '-' and '_' alike; each front end parses the text its own way and the
// table checks and sets the numbers, so the ranges are the same everywhere.
#ifndef ORVO_CALLER_SETTINGS_H
#define ORVO_CALLER_SETTINGS_H

#include <cstddef>

#include "caller_config.h"

namespace orvocall {

enum class SettingKind {
    whole,     // one whole number
    number,    // one number
    per_axis,  // one number for all three axes, or three
    vector3,   // three numbers
    matrix9,   // nine numbers, row by row
    choice,    // one of the words in `choices`
};

// Where a setting acts.
enum class SettingPlace {
    record,        // a field of the library's record
    caller,        // the caller around the estimator
    timing,        // how readings become samples
    conditioning,  // the readings before the estimator
    orvoahrs,      // the project's own estimator
};

// One setting, written once: the command line, the settings file, the C
// interface, the help texts and the documentation's tables are made from it.
struct SettingRow {
    const char* name;   // "gain"
    const char* alias;  // the record's own name where it differs ("comp_gain"), or null
    SettingKind kind;
    double min, max;  // each number within [min, max] (above min if above_min)
    bool above_min;
    const char* choices;  // choice: the words, '|' between them
    const char* unit;     // for the help text
    const char* help;     // one line
    SettingPlace acts;
    // The orvoahrs parameter it sets (orvoahrs_param_set's name; the library
    // checks the value), or null; then store and load are null.
    const char* ahrs_param;
    // Writes values already checked (a choice: its word's index); reads them
    // back and returns their count (1 for three alike axes).
    void (*store)(CallerConfig& config, const double* values, int count);
    int (*load)(const CallerConfig& config, double* values);
    // More lines for the help text ('\n' between them), or null.
    const char* details = nullptr;
};

extern const SettingRow kCallerSettings[];
extern const std::size_t kCallerSettingCount;
// At least kCallerSettingCount, for a front end's fixed array per setting.
constexpr std::size_t kMaxCallerSettings = 64;

// The setting of that name or alias ('-' and '_' alike), or null.
const SettingRow* find_caller_setting(const char* name);

// refused: within the table's range but not one the estimator accepts.
enum class SettingError { none, wrong_count, out_of_range, not_a_mode, bad_choice, refused };

// The orvoahrs parameter an ahrs_ setting sets (orvoahrs_param_set's
// name), or null for the other settings.
const char* ahrs_param_of(const SettingRow& entry);

// Sets numbers already parsed (for whole: whole numbers). The mode must be
// one of the four defined unless any_mode.
SettingError set_caller_setting(const SettingRow& entry, const double* values, int count, CallerConfig& config,
                                bool any_mode = false);
// A choice setting from its word.
SettingError set_caller_choice(const SettingRow& entry, const char* word, CallerConfig& config);

// The setting's value in config, its count (up to nine).
int get_caller_setting(const SettingRow& entry, const CallerConfig& config, double* values);
// The same as text: "0.2", "1,-1,-1", "resample" (as the settings file takes it).
void format_setting(const SettingRow& entry, const CallerConfig& config, char* text, std::size_t size);

// What the setting takes, for a message: "a number from 0 to 1", "a, b or c".
void describe_setting(const SettingRow& entry, char* text, std::size_t size);

// "the library record", "the conditioning", ...
const char* place_name(SettingPlace place);

// Whether the setting acts with that estimator behind the caller: the
// record's fields only with orvomath, orvoahrs's parameters only with it.
bool acts_with(const SettingRow& entry, Filter filter);

}  // namespace orvocall

#endif
