/*
 * Reads, sets, prints and describes the fields of a CallerConfig by name, driven by one constant
 * table whose rows hold a name, a kind, limits, help text and a pair of access functions. A row
 * found with find_caller_setting goes to set_caller_setting for numbers or to set_caller_choice
 * for a word; both check the input and answer with a SettingError. get_caller_setting goes the
 * other way, and format_setting turns its values into text. Rows that name an orvoahrs parameter
 * carry no access functions and go through that library's own calls instead. The configuration
 * belongs to the caller, and nothing here changes between calls except what is passed in.
 */
#include "caller_settings.h"

#include "conditioning.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace orvocall {

namespace {

// One value or three.
void set_axes(std::array<double, 3>& out, const double* v, int count) {
    // Any count other than 1 reads v[0] to v[2], so the count has to be checked first; counts_of
    // lets only 1 or 3 through for these rows.
    for (int i = 0; i < 3; ++i) out[i] = count == 1 ? v[0] : v[i];
}

// One value when the three are alike.
int get_axes(const std::array<double, 3>& in, double* v) {
    // All three places of v are written even when 1 is returned, so the buffer needs room for
    // three.
    for (int i = 0; i < 3; ++i) v[i] = in[i];
    // The comparison is exact. 5, 5, 5 gives 1 and prints as "5", which set_axes spreads over the
    // axes again; 50, 50, 40 gives 3.
    return in[0] == in[1] && in[1] == in[2] ? 1 : 3;
}

// The count goes unused because counts_of accepts exactly three values for a vector3 row.
void set_hard_iron(CallerConfig& c, const double* v, int) { c.conditioning.mag_hard_iron = {v[0], v[1], v[2]}; }
int get_hard_iron(const CallerConfig& c, double* v) {
    const Vec3& h = c.conditioning.mag_hard_iron;
    v[0] = h.x;
    v[1] = h.y;
    v[2] = h.z;
    return 3;
}

// Nine values fill the matrix row by row: v[5] lands in row 5 / 3 = 1, column 5 % 3 = 2.
void set_soft_iron(CallerConfig& c, const double* v, int) {
    for (int i = 0; i < 9; ++i) c.conditioning.mag_soft_iron[i / 3][i % 3] = v[i];
}
// Writes in the same order as set_soft_iron reads, so printed values can be set again unchanged.
// This is the largest row, and it fixes the nine places a values buffer must have.
int get_soft_iron(const CallerConfig& c, double* v) {
    for (int i = 0; i < 9; ++i) v[i] = c.conditioning.mag_soft_iron[i / 3][i % 3];
    return 9;
}

// Choice 0 is "9".
void set_ahrs_axes(CallerConfig& c, const double* v, int) { c.ahrs.use_mag = v[0] == 0; }
// Gives back the index of the word, not the number of axes: 0 stands for "9" and 1 for "6". The
// generic ONE access would turn index 0 into false and so reverse the meaning, which is why this
// row has its own pair.
int get_ahrs_axes(const CallerConfig& c, double* v) {
    v[0] = c.ahrs.use_mag ? 0 : 1;
    return 1;
}

}  // namespace

// A row's access to one field of the configuration (a choice's field is its
// enum, in the order of the row's words), or to three axes of one.
#define ONE(field)                                                                                 \
    [](CallerConfig& c, const double* v, int) { c.field = static_cast<decltype(c.field)>(v[0]); }, \
        [](const CallerConfig& c, double* v) {                                                     \
            v[0] = static_cast<double>(c.field);                                                   \
            return 1;                                                                              \
        }
// Passes the count on, unlike ONE, because set_axes needs it to tell one shared value from three
// separate ones.
#define AXES(field)                                                           \
    [](CallerConfig& c, const double* v, int n) { set_axes(c.field, v, n); }, \
        [](const CallerConfig& c, double* v) { return get_axes(c.field, v); }

// A parameter of orvoahrs: the library checks its value.
#define AHRS(name, param, unit, help)                                                                                \
    {                                                                                                                \
        name, nullptr, SettingKind::number, 0, 1e9, false, nullptr, unit, "orvoahrs: " help, SettingPlace::orvoahrs, \
            param, nullptr, nullptr                                                                                  \
    }

// The initializers are positional, so a new field in SettingRow has to be matched in the rows and
// in the AHRS macro. Choice rows have limits of 0 and 0 because set_caller_choice does not look at
// them. The limits of whole rows also keep the cast in ONE inside the range of its integer field.
// Only gyro_sensitivity has the flag that excludes its minimum: 0 is refused there, while 1000 is
// accepted. Rows without a closing detail text leave that last member to its default.
const SettingRow kCallerSettings[] = {
    {"mode", "mode_code", SettingKind::whole, INT32_MIN, INT32_MAX, false, nullptr, "", "the sensor configuration",
     SettingPlace::record, nullptr, ONE(mode_code),
     "222   no z magnetometer: mz synthesized with --inclination; arcsine tilt; fixed gain; gyro pitch 0\n"
     "223   as 222, plus the gyroscope's pitch increment and the accelerometer's pitch-slope check\n"
     "511   3-axis magnetometer; atan2 tilt; motion-scaled gain; second Euler frame past 60 deg pitch\n"
     "1023  the same as 511\n"
     "linear acceleration: x and y in 222 and 223, x, y and z in 511 and 1023;\n"
     "--any-mode allows any other 32-bit value: then no correction in the primary frame and no linear "
     "acceleration"},
    {"options", "calc_options", SettingKind::whole, 0, ORVO_OPT_ALL, false, nullptr, "",
     "the corrections: 1 heading, 2 tilt, 4 gyroscope, 8 stillness band", SettingPlace::record, nullptr,
     ONE(calc_options),
     "the sum of:\n"
     "1  magnetic heading corrects yaw (without 4: yaw set to the heading each sample)\n"
     "2  gravity tilt corrects pitch and roll (without 4: set to the tilt each sample)\n"
     "4  gyroscope integration (without it the angles are overwritten every sample)\n"
     "8  with 4: stillness dead band, holding the angles while the head rests"},
    {"gain", "comp_gain", SettingKind::number, 0, 1, false, nullptr, "",
     "strength of the corrections toward gravity tilt and magnetic heading", SettingPlace::record, nullptr,
     ONE(comp_gain)},
    {"tolerance", "rate_tolerance_deg", SettingKind::number, 0, 10, false, nullptr, "deg per sample",
     "modes 222 and 223: slope difference above which a correction is skipped", SettingPlace::record, nullptr,
     ONE(rate_tolerance_deg)},
    {"inclination", "mag_inclination_deg", SettingKind::number, -89, 89, false, nullptr, "deg",
     "modes 222 and 223: the field's dip, to synthesize its z reading", SettingPlace::record, nullptr,
     ONE(mag_inclination_deg)},
    {"deadband", "gyro_deadband", SettingKind::per_axis, 0, 100, false, nullptr, "0.008 deg per sample",
     "an increment whose mean over three samples lies within it is taken as 0", SettingPlace::record, nullptr,
     AXES(gyro_deadband)},
    {"align", "align_samples", SettingKind::whole, 0, 11, false, nullptr, "samples",
     "first samples with gyroscope integration off, the attitude from gravity and the field", SettingPlace::caller,
     nullptr, ONE(align_samples), "0: none; at 12 or more the dead band would miss its capture"},
    {"spike_guard", nullptr, SettingKind::choice, 0, 0, false, "off|on", "",
     "orvomath: an attitude jump the gyroscope cannot explain is replaced by the gyroscope's carried attitude",
     SettingPlace::caller, nullptr, ONE(spike_guard)},
    {"gyro_sensitivity", nullptr, SettingKind::per_axis, 0, 1000, true, nullptr, "0.001 offset unit per deg/s",
     "the record's gyro_sensitivity; the rest test fires below about 5.85 / it deg/s", SettingPlace::record, nullptr,
     AXES(gyro_sensitivity)},
    {"gyro_zero_level", nullptr, SettingKind::per_axis, 0, 4, false, nullptr, "offset units",
     "the record's starting gyro_offset; 2 is 0 deg/s, lower takes a resting rate off", SettingPlace::record, nullptr,
     AXES(gyro_zero_level)},
    {"filter", nullptr, SettingKind::choice, 0, 0, false, "orvomath|orvoahrs", "",
     "the estimator: orvomath (the library, as a driver runs it) or orvoahrs (the project's own)", SettingPlace::caller,
     nullptr, ONE(filter)},
    {"timing", nullptr, SettingKind::choice, 0, 0, false, "resample|scale", "",
     "resample onto 125 Hz (the gyroscope integrated exactly), or scale: one sample per reading", SettingPlace::timing,
     nullptr, ONE(timing)},
    {"readings", nullptr, SettingKind::choice, 0, 0, false, "point|interval", "",
     "what a reading stands for: the sensor at its time, or its mean over the interval up to it (a sensor that "
     "averages inside)",
     SettingPlace::timing, nullptr, ONE(readings)},
    {"acc_gate", nullptr, SettingKind::number, 0, 1, false, nullptr, "g",
     "0 off; else gravity carried by the gyroscope while the accelerometer's magnitude is off 1 g by more",
     SettingPlace::conditioning, nullptr, ONE(conditioning.acc_gate_g)},
    {"acc_angle_gate", nullptr, SettingKind::number, 0, 90, false, nullptr, "deg",
     "0 off; else carried gravity while the accelerometer turns off it by more", SettingPlace::conditioning, nullptr,
     ONE(conditioning.acc_angle_gate_deg)},
    {"acc_time", nullptr, SettingKind::number, 0, 10, false, nullptr, "s",
     "with an acc gate: time constant of the carried gravity following sound readings", SettingPlace::conditioning,
     nullptr, ONE(conditioning.acc_time_s)},
    {"mag_norm_gate", nullptr, SettingKind::number, 0, 1, false, nullptr, "fraction",
     "0 off; else the last sound field, carried, while the field's magnitude is off its reference by more",
     SettingPlace::conditioning, nullptr, ONE(conditioning.mag_norm_gate)},
    {"mag_dip_gate", nullptr, SettingKind::number, 0, 90, false, nullptr, "deg",
     "0 off; else the last sound field, carried, while the dip is off its reference by more",
     SettingPlace::conditioning, nullptr, ONE(conditioning.mag_dip_gate_deg)},
    {"mag_rate_gate", nullptr, SettingKind::number, 0, 2000, false, nullptr, "deg/s",
     "0 off; else the last sound field, carried, while the gyroscope turns faster", SettingPlace::conditioning, nullptr,
     ONE(conditioning.mag_rate_gate_dps)},
    {"mag_time", nullptr, SettingKind::number, 0, 10, false, nullptr, "s",
     "with a mag gate: time constant of the carried field following sound readings", SettingPlace::conditioning,
     nullptr, ONE(conditioning.mag_time_s)},
    {"mag_delay", nullptr, SettingKind::number, 0, kMaxMagDelay, false, nullptr, "s",
     "the magnetometer's lag behind the gyroscope; each reading is turned on by it", SettingPlace::conditioning,
     nullptr, ONE(conditioning.mag_delay_s)},
    {"acc_scale", nullptr, SettingKind::per_axis, 0.5, 2, false, nullptr, "",
     "the accelerometer's readings times this (one value or x,y,z) read gravity as 1 g", SettingPlace::conditioning,
     nullptr, AXES(conditioning.acc_scale)},
    {"mag_hard_iron", nullptr, SettingKind::vector3, -1e6, 1e6, false, nullptr, "field units",
     "offset taken off the magnetometer: m - hard", SettingPlace::conditioning, nullptr, set_hard_iron, get_hard_iron},
    {"mag_soft_iron", nullptr, SettingKind::matrix9, -100, 100, false, nullptr, "",
     "matrix applied after the offset, row by row: soft * (m - hard)", SettingPlace::conditioning, nullptr,
     set_soft_iron, get_soft_iron},
    {"ahrs_axes", nullptr, SettingKind::choice, 0, 0, false, "9|6", "",
     "orvoahrs: 9 (the magnetometer corrects the heading) or 6 (it is not read)", SettingPlace::orvoahrs, nullptr,
     set_ahrs_axes, get_ahrs_axes},
    AHRS("ahrs_tau_acc", "tau_acc_s", "s",
         "accelerometer low-pass in the gyroscope's frame: how long linear acceleration is averaged"),
    AHRS("ahrs_tau_mag", "tau_mag_s", "s", "time constant of the heading correction toward the magnetometer"),
    AHRS("ahrs_rest_gyro", "rest_gyro_deg_s", "deg/s",
         "rest: the gyroscope within this of its 0.5 s mean, and that mean below it"),
    AHRS("ahrs_rest_acc", "rest_acc_fraction", "of gravity", "rest: the accelerometer within this of its 0.5 s mean"),
    AHRS("ahrs_rest_time", "rest_time_s", "s", "rest: the conditions held this long before fast bias learning"),
    AHRS("ahrs_bias_sigma_init", "bias_sigma_init_deg_s", "deg/s",
         "gyroscope bias uncertainty at start (and its ceiling)"),
    AHRS("ahrs_bias_sigma_motion", "bias_sigma_motion_deg_s", "deg/s sqrt(s)", "bias measurement noise in motion"),
    AHRS("ahrs_bias_sigma_rest", "bias_sigma_rest_deg_s", "deg/s sqrt(s)", "bias measurement noise at rest"),
    AHRS("ahrs_bias_forgetting", "bias_forgetting_s", "s",
         "time for the bias uncertainty to grow back to its start value"),
    AHRS("ahrs_bias_limit", "bias_limit_deg_s", "deg/s", "largest gyroscope bias estimate"),
    AHRS("ahrs_mag_norm", "mag_norm_fraction", "of the norm", "disturbed field: its norm off the reference by more"),
    AHRS("ahrs_mag_dip", "mag_dip_deg", "deg", "disturbed field: its dip off the reference by more"),
    AHRS("ahrs_mag_new_first", "mag_new_first_s", "s", "a steady field becomes the first reference after this"),
    AHRS("ahrs_mag_new", "mag_new_s", "s", "a steady new field, seen while turning, replaces the reference after this"),
    AHRS("ahrs_mag_new_min_gyro", "mag_new_min_gyro_deg_s", "deg/s", "turning rate that counts toward ahrs_mag_new"),
    AHRS("ahrs_mag_current_tau", "mag_current_tau_s", "s",
         "low-pass of the field's norm and dip before they are compared"),
    AHRS("ahrs_mag_min_undisturbed", "mag_min_undisturbed_s", "s",
         "the field is sound again after this long within the limits"),
    AHRS("ahrs_mag_max_rejection", "mag_max_rejection_s", "s",
         "longest time the heading is held on the gyroscope alone"),
    AHRS("ahrs_mag_recovery", "mag_recovery_factor", "", "heading correction speed-up after a disturbance (1 or more)"),
};

#undef ONE
#undef AXES
#undef AHRS

const std::size_t kCallerSettingCount = sizeof kCallerSettings / sizeof kCallerSettings[0];
// A table that outgrows the constant stops the build here, so adding rows may mean raising it in
// the header.
static_assert(sizeof kCallerSettings / sizeof kCallerSettings[0] <= kMaxCallerSettings, "raise kMaxCallerSettings");

namespace {

// Hyphen and underscore count as the same character, so "spike-guard" finds spike_guard; letter
// case still matters. Names of different length differ at the shorter one's terminator, which
// returns before either pointer runs past its end.
bool same_name(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = *a == '-' ? '_' : *a, y = *b == '-' ? '_' : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// Takes the value as a double, as it arrives from the caller; whole numbers of this size are exact
// in a double, so plain equality works.
bool is_defined_mode(double m) {
    return m == ORVO_MODE_222 || m == ORVO_MODE_223 || m == ORVO_MODE_511 || m == ORVO_MODE_1023;
}

// The result is used as a yes or no. A choice row refuses any count, which keeps bare numbers from
// being stored as an index that has no word.
int counts_of(SettingKind kind, int count) {
    switch (kind) {
    case SettingKind::per_axis:
        return count == 1 || count == 3;
    case SettingKind::vector3:
        return count == 3;
    case SettingKind::matrix9:
        return count == 9;
    case SettingKind::choice:
        return false;
    default:
        return count == 1;
    }
}

// The index of word among the row's choices, or -1.
int choice_index(const SettingRow& entry, std::string_view word) {
    // The view is cut from the front as the search goes on, and i counts the words passed. For
    // "resample|scale" and the word "scale", the first bar is at 8, nine characters are dropped,
    // and the second pass matches with i = 1.
    std::string_view words = entry.choices;
    for (int i = 0;; ++i) {
        const std::size_t bar = words.find('|');
        // Compares whole words, so "orvo" does not match "orvomath". At the last word bar is npos
        // and substr takes the rest of the string.
        if (words.substr(0, bar) == word) return i;
        if (bar == std::string_view::npos) return -1;
        words.remove_prefix(bar + 1);
    }
}

void format_number(double v, char* text, std::size_t size) {
    std::snprintf(text, size, "%g", v);
    if (std::strtod(text, nullptr) != v) std::snprintf(text, size, "%.17g", v);
}

}  // namespace

// Null for a row that is stored through its own access functions.
const char* ahrs_param_of(const SettingRow& entry) { return entry.ahrs_param; }

// The main name and the alias are equally good, so "gain" and "comp_gain" find the same row. The
// pointer leads into the constant table and stays valid; an unknown name gives null, which the
// other functions here do not check for.
const SettingRow* find_caller_setting(const char* name) {
    for (const SettingRow& s : kCallerSettings)
        if (same_name(name, s.name) || (s.alias != nullptr && same_name(name, s.alias))) return &s;
    return nullptr;
}

// The values are all checked before store is called, so a bad third axis does not leave the first
// two changed. The range check must also come before the store because converting an out-of-range
// double to an integer field is undefined.
SettingError set_caller_setting(const SettingRow& entry, const double* v, int count, CallerConfig& c, bool any_mode) {
    if (!counts_of(entry.kind, count)) return SettingError::wrong_count;
    for (int i = 0; i < count; ++i) {
        // The tests ask whether the value is inside and then negate that, so a NaN, for which
        // every comparison is false, is refused as out of range. Writing them as v < min or v >
        // max would let it pass.
        if (!(entry.above_min ? v[i] > entry.min : v[i] >= entry.min) || !(v[i] <= entry.max))
            return SettingError::out_of_range;
        // 10.5 for align is refused here, not rounded down to 10.
        if (entry.kind == SettingKind::whole && v[i] != std::floor(v[i])) return SettingError::out_of_range;
    }
    if (entry.ahrs_param != nullptr) {
        // The range in these rows is only a coarse first check of 0 to 1e9; a nonzero result from
        // the library means it did not take the value.
        if (orvoahrs_param_set(&c.ahrs.params, entry.ahrs_param, v[0]) != 0) return SettingError::refused;
    } else {
        // Compares the row's main name, so the check also holds when the row was found as
        // mode_code. any_mode lifts only this list: 300 then passes, but the value must still be
        // whole and fit in 32 bits.
        if (std::strcmp(entry.name, "mode") == 0 && !any_mode && !is_defined_mode(v[0]))
            return SettingError::not_a_mode;
        entry.store(c, v, count);
    }
    return SettingError::none;
}

// The position of the word is the stored value: "orvoahrs" is at index 1 of the filter row and
// becomes Filter::orvoahrs. Reordering a row's words or its enum alone would therefore select the
// wrong entry.
SettingError set_caller_choice(const SettingRow& entry, const char* word, CallerConfig& c) {
    if (entry.kind != SettingKind::choice) return SettingError::wrong_count;
    const int index = choice_index(entry, word);
    if (index < 0) return SettingError::bad_choice;
    const double v = index;
    entry.store(c, &v, 1);
    return SettingError::none;
}

// Returns how many values describe the setting, which may be fewer than were written: three equal
// axes count as one. The buffer must hold nine.
int get_caller_setting(const SettingRow& entry, const CallerConfig& c, double* values) {
    if (entry.ahrs_param == nullptr) return entry.store != nullptr ? entry.load(c, values) : 0;
    // The field lookup works on a local copy, so the constant configuration is not handed to it.
    OrvoAhrsParams params = c.ahrs.params;
    values[0] = *orvoahrs_param_field(&params, entry.ahrs_param);
    return 1;
}

// Needs a size of at least 1, since text[0] is written whatever the row holds.
void format_setting(const SettingRow& entry, const CallerConfig& c, char* text, std::size_t size) {
    double v[9];
    const int n = get_caller_setting(entry, c, v);
    if (entry.kind == SettingKind::choice) {
        std::string_view words = entry.choices;
        // Drops one word and its bar for each step of the index. Past the last word find gives
        // npos, npos + 1 wraps to 0 and nothing more is removed, so an index that is too large
        // prints the last word.
        for (int i = 0; i < static_cast<int>(v[0]); ++i) words.remove_prefix(words.find('|') + 1);
        // The view ends at a bar and not at a terminator, so the length has to be given to the
        // format.
        std::snprintf(text, size, "%.*s", static_cast<int>(words.substr(0, words.find('|')).size()), words.data());
        return;
    }
    std::size_t used = 0;
    text[0] = '\0';
    // snprintf returns the length it wanted, so used can go past size when the text is cut. The
    // test then ends the loop before size - used could wrap round to a huge number.
    for (int i = 0; i < n && used < size; ++i) {
        char one[32];
        format_number(v[i], one, sizeof one);
        used += static_cast<std::size_t>(std::snprintf(text + used, size - used, "%s%s", i > 0 ? "," : "", one));
    }
}

const char* place_name(SettingPlace place) {
    switch (place) {
    case SettingPlace::record:
        return "the library record";
    case SettingPlace::caller:
        return "the caller";
    case SettingPlace::timing:
        return "the log timing";
    case SettingPlace::conditioning:
        return "the conditioning";
    case SettingPlace::orvoahrs:
        return "orvoahrs";
    }
    // Reached only with a value that is none of the cases above.
    return "";
}

// Decides by the row's place alone: library record rows need Orvomath, orvoahrs rows need
// orvoahrs, and the caller, timing and conditioning rows count for both.
bool acts_with(const SettingRow& entry, Filter filter) {
    switch (entry.acts) {
    case SettingPlace::record:
        return filter == Filter::orvomath;
    case SettingPlace::orvoahrs:
        return filter == Filter::orvoahrs;
    default:
        return true;
    }
}

// Words what a row accepts, for example "a whole number from 0 to 11" for align. Choices and the
// mode leave early because their limits would say nothing useful.
void describe_setting(const SettingRow& entry, char* text, std::size_t size) {
    if (entry.kind == SettingKind::choice) {
        // "a|b|c" -> "a, b or c"
        std::size_t used = 0;
        text[0] = '\0';
        const char* word = entry.choices;
        while (used < size) {
            const char* bar = std::strchr(word, '|');
            const int length = static_cast<int>(bar != nullptr ? bar - word : std::strlen(word));
            // The first word gets no separator and the last, which has no bar after it, gets " or
            // ". A row of two words so becomes "off or on", without a comma.
            const char* join = word == entry.choices ? "" : bar == nullptr ? " or " : ", ";
            used += static_cast<std::size_t>(std::snprintf(text + used, size - used, "%s%.*s", join, length, word));
            // The last word ends the loop; otherwise the next step would start from a null bar.
            if (bar == nullptr) break;
            word = bar + 1;
        }
        return;
    }
    // Its numeric limits span all 32-bit values, so the modes accepted without any_mode are named
    // instead.
    if (std::strcmp(entry.name, "mode") == 0) {
        std::snprintf(text, size, "222, 223, 511 or 1023");
        return;
    }
    const char* what = entry.kind == SettingKind::whole      ? "a whole number"
                       : entry.kind == SettingKind::number   ? "a number"
                       : entry.kind == SettingKind::per_axis ? "one or three numbers"
                       : entry.kind == SettingKind::vector3  ? "three numbers"
                                                             : "nine numbers";
    // This comes before the limits are printed, since 0 to 1e9 is not the range the library goes
    // by. Of the other two forms, "above" marks an excluded minimum, as in "one or three numbers
    // above 0 and up to 1000".
    if (ahrs_param_of(entry) != nullptr)
        std::snprintf(text, size, "a number the estimator accepts for %s (orvoahrs/README.md)", ahrs_param_of(entry));
    else if (entry.above_min)
        std::snprintf(text, size, "%s above %g and up to %g", what, entry.min, entry.max);
    else
        std::snprintf(text, size, "%s from %g to %g", what, entry.min, entry.max);
}

}  // namespace orvocall
