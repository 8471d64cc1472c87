#include "caller_settings.h"

#include "conditioning.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace orvocall {

const SettingRow kCallerSettings[] = {
    {"mode", "mode_code", SettingKind::whole, INT32_MIN, INT32_MAX, false, nullptr, "",
     "the sensor configuration: 222, 223, 511 or 1023"},
    {"options", "calc_options", SettingKind::whole, 0, ORVO_OPT_ALL, false, nullptr, "",
     "the corrections: 1 heading, 2 tilt, 4 gyroscope, 8 stillness band"},
    {"gain", "comp_gain", SettingKind::number, 0, 1, false, nullptr, "",
     "strength of the corrections toward gravity tilt and magnetic heading"},
    {"tolerance", "rate_tolerance_deg", SettingKind::number, 0, 10, false, nullptr, "deg per sample",
     "modes 222 and 223: slope difference above which a correction is skipped"},
    {"inclination", "mag_inclination_deg", SettingKind::number, -89, 89, false, nullptr, "deg",
     "modes 222 and 223: the field's dip, to synthesize its z reading"},
    {"deadband", "gyro_deadband", SettingKind::per_axis, 0, 100, false, nullptr, "0.008 deg per sample",
     "an increment whose mean over three samples lies within it is taken as 0"},
    {"align", "align_samples", SettingKind::whole, 0, 11, false, nullptr, "samples",
     "first samples with gyroscope integration off, the attitude from gravity and the field"},
    {"gyro_sensitivity", nullptr, SettingKind::per_axis, 0, 1000, true, nullptr, "0.001 offset unit per deg/s",
     "the record's gyro_sensitivity; the rest test fires below about 5.85 / it deg/s"},
    {"gyro_zero_level", nullptr, SettingKind::per_axis, 0, 4, false, nullptr, "offset units",
     "the record's starting gyro_offset; 2 is 0 deg/s, lower takes a resting rate off"},
    {"filter", nullptr, SettingKind::choice, 0, 0, false, "orvomath|orvoahrs", "",
     "the estimator: orvomath (the library, as a driver runs it) or orvoahrs (the project's own)"},
    {"timing", nullptr, SettingKind::choice, 0, 0, false, "resample|scale", "",
     "resample onto 125 Hz (the gyroscope integrated exactly), or scale: one sample per reading"},
    {"acc_gate", nullptr, SettingKind::number, 0, 1, false, nullptr, "g",
     "0 off; else gravity carried by the gyroscope while |acc| is off 1 g by more"},
    {"acc_angle_gate", nullptr, SettingKind::number, 0, 90, false, nullptr, "deg",
     "0 off; else carried gravity while the accelerometer turns off it by more"},
    {"acc_time", nullptr, SettingKind::number, 0, 10, false, nullptr, "s",
     "with an acc gate: time constant of the carried gravity following sound readings"},
    {"mag_norm_gate", nullptr, SettingKind::number, 0, 1, false, nullptr, "fraction",
     "0 off; else the last sound field, carried, while |mag| is off its reference by more"},
    {"mag_dip_gate", nullptr, SettingKind::number, 0, 90, false, nullptr, "deg",
     "0 off; else the last sound field, carried, while the dip is off its reference by more"},
    {"mag_rate_gate", nullptr, SettingKind::number, 0, 2000, false, nullptr, "deg/s",
     "0 off; else the last sound field, carried, while the gyroscope turns faster"},
    {"mag_time", nullptr, SettingKind::number, 0, 10, false, nullptr, "s",
     "with a mag gate: time constant of the carried field following sound readings"},
    {"mag_delay", nullptr, SettingKind::number, 0, kMaxMagDelay, false, nullptr, "s",
     "the magnetometer's lag behind the gyroscope; each reading is turned on by it"},
    {"acc_scale", nullptr, SettingKind::per_axis, 0.5, 2, false, nullptr, "",
     "the accelerometer's readings times this (one value or x,y,z) read gravity as 1 g"},
    {"mag_hard_iron", nullptr, SettingKind::vector3, -1e6, 1e6, false, nullptr, "field units",
     "offset taken off the magnetometer: m - hard"},
    {"mag_soft_iron", nullptr, SettingKind::matrix9, -100, 100, false, nullptr, "",
     "matrix applied after the offset, row by row: soft * (m - hard)"},
    {"ahrs_axes", nullptr, SettingKind::choice, 0, 0, false, "9|6", "",
     "orvoahrs: 9 (the magnetometer corrects the heading) or 6 (it is not read)"},
    {"ahrs_tau_acc", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: accelerometer low-pass in the gyroscope's frame: how long linear acceleration is averaged"},
    {"ahrs_tau_mag", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: time constant of the heading correction toward the magnetometer"},
    {"ahrs_rest_gyro", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "deg/s",
     "orvoahrs: rest: the gyroscope within this of its 0.5 s mean, and that mean below it"},
    {"ahrs_rest_acc", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "of gravity",
     "orvoahrs: rest: the accelerometer within this of its 0.5 s mean"},
    {"ahrs_rest_time", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: rest: the conditions held this long before fast bias learning"},
    {"ahrs_bias_sigma_init", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "deg/s",
     "orvoahrs: gyroscope bias uncertainty at start (and its ceiling)"},
    {"ahrs_bias_sigma_motion", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "deg/s sqrt(s)",
     "orvoahrs: bias measurement noise in motion"},
    {"ahrs_bias_sigma_rest", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "deg/s sqrt(s)",
     "orvoahrs: bias measurement noise at rest"},
    {"ahrs_bias_forgetting", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: time for the bias uncertainty to grow back to its start value"},
    {"ahrs_bias_limit", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "deg/s",
     "orvoahrs: largest gyroscope bias estimate"},
    {"ahrs_mag_norm", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "of the norm",
     "orvoahrs: disturbed field: its norm off the reference by more"},
    {"ahrs_mag_dip", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "deg",
     "orvoahrs: disturbed field: its dip off the reference by more"},
    {"ahrs_mag_new_first", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: a steady field becomes the first reference after this"},
    {"ahrs_mag_new", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: a steady new field, seen while turning, replaces the reference after this"},
    {"ahrs_mag_new_min_gyro", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "deg/s",
     "orvoahrs: turning rate that counts toward ahrs_mag_new"},
    {"ahrs_mag_current_tau", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: low-pass of the field's norm and dip before they are compared"},
    {"ahrs_mag_min_undisturbed", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: the field is sound again after this long within the limits"},
    {"ahrs_mag_max_rejection", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "s",
     "orvoahrs: longest time the heading is held on the gyroscope alone"},
    {"ahrs_mag_recovery", nullptr, SettingKind::number, 0, 1e9, false, nullptr, "",
     "orvoahrs: heading correction speed-up after a disturbance (1 or more)"},
};

const std::size_t kCallerSettingCount = sizeof kCallerSettings / sizeof kCallerSettings[0];
static_assert(sizeof kCallerSettings / sizeof kCallerSettings[0] <= kMaxCallerSettings, "raise kMaxCallerSettings");

namespace {

bool same_name(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = *a == '-' ? '_' : *a, y = *b == '-' ? '_' : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// The orvoahrs parameter behind each ahrs_ setting (orvoahrs_param_set's
// names); the library checks the value.
const struct {
    const char* setting;
    const char* param;
} kAhrsParams[] = {
    {"ahrs_tau_acc", "tau_acc_s"},
    {"ahrs_tau_mag", "tau_mag_s"},
    {"ahrs_rest_gyro", "rest_gyro_deg_s"},
    {"ahrs_rest_acc", "rest_acc_fraction"},
    {"ahrs_rest_time", "rest_time_s"},
    {"ahrs_bias_sigma_init", "bias_sigma_init_deg_s"},
    {"ahrs_bias_sigma_motion", "bias_sigma_motion_deg_s"},
    {"ahrs_bias_sigma_rest", "bias_sigma_rest_deg_s"},
    {"ahrs_bias_forgetting", "bias_forgetting_s"},
    {"ahrs_bias_limit", "bias_limit_deg_s"},
    {"ahrs_mag_norm", "mag_norm_fraction"},
    {"ahrs_mag_dip", "mag_dip_deg"},
    {"ahrs_mag_new_first", "mag_new_first_s"},
    {"ahrs_mag_new", "mag_new_s"},
    {"ahrs_mag_new_min_gyro", "mag_new_min_gyro_deg_s"},
    {"ahrs_mag_current_tau", "mag_current_tau_s"},
    {"ahrs_mag_min_undisturbed", "mag_min_undisturbed_s"},
    {"ahrs_mag_max_rejection", "mag_max_rejection_s"},
    {"ahrs_mag_recovery", "mag_recovery_factor"},
};

bool is_defined_mode(double m) {
    return m == ORVO_MODE_222 || m == ORVO_MODE_223 || m == ORVO_MODE_511 || m == ORVO_MODE_1023;
}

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

void set_axes(std::array<double, 3>& out, const double* v, int count) {
    for (int i = 0; i < 3; ++i) out[i] = count == 1 ? v[0] : v[i];
}

}  // namespace

const char* ahrs_param_of(const SettingRow& entry) {
    for (const auto& p : kAhrsParams)
        if (std::strcmp(entry.name, p.setting) == 0) return p.param;
    return nullptr;
}

const SettingRow* find_caller_setting(const char* name) {
    for (const SettingRow& s : kCallerSettings)
        if (same_name(name, s.name) || (s.alias != nullptr && same_name(name, s.alias))) return &s;
    return nullptr;
}

SettingError set_caller_setting(const SettingRow& entry, const double* v, int count, CallerConfig& c, bool any_mode) {
    if (!counts_of(entry.kind, count)) return SettingError::wrong_count;
    for (int i = 0; i < count; ++i) {
        if (!(entry.above_min ? v[i] > entry.min : v[i] >= entry.min) || !(v[i] <= entry.max))
            return SettingError::out_of_range;
        if (entry.kind == SettingKind::whole && v[i] != std::floor(v[i])) return SettingError::out_of_range;
    }
    const std::string_view name = entry.name;
    Conditioning& k = c.conditioning;
    if (const char* param = ahrs_param_of(entry)) {
        if (orvoahrs_param_set(&c.ahrs.params, param, v[0]) != 0) return SettingError::refused;
    } else if (name == "mode") {
        if (!any_mode && !is_defined_mode(v[0])) return SettingError::not_a_mode;
        c.mode_code = static_cast<std::int32_t>(v[0]);
    } else if (name == "options") {
        c.calc_options = static_cast<std::uint32_t>(v[0]);
    } else if (name == "gain") {
        c.comp_gain = v[0];
    } else if (name == "tolerance") {
        c.rate_tolerance_deg = v[0];
    } else if (name == "inclination") {
        c.mag_inclination_deg = v[0];
    } else if (name == "deadband") {
        set_axes(c.gyro_deadband, v, count);
    } else if (name == "align") {
        c.align_samples = static_cast<int>(v[0]);
    } else if (name == "gyro_sensitivity") {
        set_axes(c.gyro_sensitivity, v, count);
    } else if (name == "gyro_zero_level") {
        set_axes(c.gyro_zero_level, v, count);
    } else if (name == "acc_gate") {
        k.acc_gate_g = v[0];
    } else if (name == "acc_angle_gate") {
        k.acc_angle_gate_deg = v[0];
    } else if (name == "acc_time") {
        k.acc_time_s = v[0];
    } else if (name == "mag_rate_gate") {
        k.mag_rate_gate_dps = v[0];
    } else if (name == "mag_time") {
        k.mag_time_s = v[0];
    } else if (name == "mag_norm_gate") {
        k.mag_norm_gate = v[0];
    } else if (name == "mag_dip_gate") {
        k.mag_dip_gate_deg = v[0];
    } else if (name == "mag_delay") {
        k.mag_delay_s = v[0];
    } else if (name == "acc_scale") {
        set_axes(k.acc_scale, v, count);
    } else if (name == "mag_hard_iron") {
        k.mag_hard_iron = {v[0], v[1], v[2]};
    } else if (name == "mag_soft_iron") {
        for (int i = 0; i < 9; ++i) k.mag_soft_iron[i / 3][i % 3] = v[i];
    } else {
        return SettingError::wrong_count;
    }
    return SettingError::none;
}

SettingError set_caller_choice(const SettingRow& entry, const char* word, CallerConfig& c) {
    if (entry.kind != SettingKind::choice) return SettingError::wrong_count;
    const std::string_view name = entry.name, w = word;
    if (name == "filter") {
        if (w == "orvomath")
            c.filter = Filter::orvomath;
        else if (w == "orvoahrs")
            c.filter = Filter::orvoahrs;
        else
            return SettingError::bad_choice;
        return SettingError::none;
    }
    if (name == "ahrs_axes") {
        if (w != "9" && w != "6") return SettingError::bad_choice;
        c.ahrs.use_mag = w == "9";
        return SettingError::none;
    }
    if (name == "timing") {
        if (w == "resample")
            c.timing = Timing::resample;
        else if (w == "scale")
            c.timing = Timing::scale;
        else
            return SettingError::bad_choice;
        return SettingError::none;
    }
    return SettingError::bad_choice;
}

void describe_setting(const SettingRow& entry, char* text, std::size_t size) {
    if (entry.kind == SettingKind::choice) {
        // "resample|scale" -> "resample or scale"
        const char* bar = std::strchr(entry.choices, '|');
        if (bar == nullptr)
            std::snprintf(text, size, "%s", entry.choices);
        else
            std::snprintf(text, size, "%.*s or %s", static_cast<int>(bar - entry.choices), entry.choices, bar + 1);
        return;
    }
    if (std::strcmp(entry.name, "mode") == 0) {
        std::snprintf(text, size, "222, 223, 511 or 1023");
        return;
    }
    const char* what = entry.kind == SettingKind::whole      ? "a whole number"
                       : entry.kind == SettingKind::number   ? "a number"
                       : entry.kind == SettingKind::per_axis ? "one or three numbers"
                       : entry.kind == SettingKind::vector3  ? "three numbers"
                                                             : "nine numbers";
    if (ahrs_param_of(entry) != nullptr)
        std::snprintf(text, size, "a number the estimator accepts for %s (orvoahrs/README.md)", ahrs_param_of(entry));
    else if (entry.above_min)
        std::snprintf(text, size, "%s above %g and up to %g", what, entry.min, entry.max);
    else
        std::snprintf(text, size, "%s from %g to %g", what, entry.min, entry.max);
}

}  // namespace orvocall
