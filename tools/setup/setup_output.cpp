/*
 * Puts the estimates into text and tests them against what the trackers accept. all_settings turns
 * the result into one list of options, keys, values and reasons, and settings_of drops those the
 * chosen filter does not read. The report, the command line, the settings file and check_settings
 * all draw on that list, so a setting added there reaches them all. The formatting functions do
 * not judge the values; callers should run check_settings first.
 */
#include "setup_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "caller_settings.h"
#include "csv_io.h"

namespace rig {

namespace {

std::string num(double v, const char* format) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v == 0.0 ? 0.0 : v);  // no "-0"
    return buf;
}

// A score, or "-" when no window gave one.
std::string score(double v) { return std::isfinite(v) ? num(v, "%.4f") : "-"; }

std::string triple(const Vec3& v, const char* format) {
    return num(v.x, format) + "," + num(v.y, format) + "," + num(v.z, format);
}

// A format for magnetometer figures in the log's own unit: decimals down to
// a hundred-thousandth of the field's strength, whatever that unit.
struct FieldFormat {
    // Decimals follow the field's size: 50 has a log10 of 1.7, so ceil(-1.7) + 5 gives 4 decimals,
    // and 0.5 gives 6. The clamp keeps the count within 0 to 20, and a zero, negative, infinite or
    // NaN field gets 3, since its logarithm could not be used.
    explicit FieldFormat(double field) {
        const int decimals = field > 0.0 && std::isfinite(field)
                                 ? std::clamp(static_cast<int>(std::ceil(-std::log10(field))) + 5, 0, 20)
                                 : 3;
        std::snprintf(text, sizeof text, "%%.%df", decimals);
    }
    // Holds at most "%.20f" and its terminating zero, 6 bytes. The struct must outlive any pointer
    // to it.
    char text[8];
};

std::string signs(const Vec3& s) { return triple(s, "%.0f"); }

bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// One estimate in the forms its readers need: option for the command line, key for the file and
// the table lookup, cause only for the message of check_settings. The cause is empty for the
// filter and the signs, which check_settings passes over.
struct Setting {
    std::string option;  // orvo_stream
    std::string key;     // settings file
    std::string value;
    std::string measured;  // what the estimate comes from, for people
    std::string cause;     // what an estimate the trackers refuse means
};

// The estimator's word as the settings table spells it.
std::string filter_word(orvocall::Filter filter) {
    // Goes through the table so that the word printed is spelt as --filter takes it; the "filter"
    // row must exist, as row is not tested.
    const orvocall::SettingRow* row = orvocall::find_caller_setting("filter");
    orvocall::CallerConfig config;
    config.filter = filter;
    char word[32];
    orvocall::format_setting(*row, config, word, sizeof word);
    return word;
}

std::string ms(double s) { return num(s * 1000.0, "%.1f") + " ms"; }

// Every estimate as a setting, whichever estimator takes it.
std::vector<Setting> all_settings(const SetupResult& r, orvocall::Filter filter) {
    std::vector<Setting> out;
    out.push_back({"--filter", "filter", filter_word(filter), "the estimator set up for", ""});
    // One --signs covers all three sensors when they agree; otherwise each gets its own option. A
    // negated magnetometer alone is enough for the second form.
    if (same(r.gyro_signs, r.acc_signs.signs) && same(r.gyro_signs, r.mag_signs)) {
        out.push_back({"--signs", "signs", signs(r.gyro_signs),
                       "gravity at rest; the gyroscope's turns of it and of the field", ""});
    } else {
        out.push_back({"--gyro-signs", "gyro_signs", signs(r.gyro_signs), "the gyroscope's turns of gravity", ""});
        out.push_back({"--acc-signs", "acc_signs", signs(r.acc_signs.signs), "gravity at rest", ""});
        out.push_back({"--mag-signs", "mag_signs", signs(r.mag_signs), "the gyroscope's turns of the field", ""});
    }
    // Added whatever the value: one out of range is left for check_settings to refuse, with the
    // cause given here.
    out.push_back(
        {"--gyro-sensitivity", "gyro_sensitivity", num(r.gyro.sensitivity, "%g"),
         "the gyroscope's resting noise over two library samples, " + triple(r.gyro.step_noise_dps, "%.4f") + " deg/s",
         "the gyroscope's resting noise (" + triple(r.gyro.noise_dps, "%g") +
             " deg/s) gives no stillness band the trackers take"});
    out.push_back({"--gyro-zero-level", "gyro_zero_level", triple(r.gyro_zero_level, "%.6f"),
                   "the gyroscope's resting rate, " + triple(r.gyro.zero_dps, "%.4f") + " deg/s (the log's axes)",
                   "the gyroscope's resting rate (" + triple(r.gyro.zero_dps, "%g") +
                       " deg/s) is too large at sensitivity " + num(r.gyro.sensitivity, "%g")});
    const Vec3& k = r.acc.scale;
    out.push_back({"--acc-scale", "acc_scale", r.acc.per_axis ? triple(k, "%.5f") : num(k.x, "%.5f"),
                   r.acc.per_axis
                       ? "gravity on each axis over " + std::to_string(r.acc.still_rows) + " near-still rows"
                       : "the accelerometer's magnitude at rest, " + num(r.acc.rest_magnitude_g, "%.4f") + " g",
                   "the accelerometer reads " + num(r.acc.rest_magnitude_g, "%g") + " g at rest, not about 1 g"});
    // In the library's axes, as every setting: the board's offset times the
    // signs, and S W S for the correction W (S the diagonal of the signs).
    const Vec3& sm = r.mag_signs;
    // Without a trusted sphere no offset is given. The FieldFormat is a temporary that lives to
    // the end of the whole push_back statement, long enough for triple() to read its text.
    if (r.mag.hard_iron)
        out.push_back(
            {"--mag-hard-iron", "mag_hard_iron",
             triple(scale_axes(sm, r.mag.used().centre), FieldFormat(r.mag.used().radius).text),
             std::string("the centre of the readings' ") + (r.mag.soft_iron ? "ellipsoid" : "sphere") + " fit",
             "the field's centre lies beyond the magnetometer's reading limit"});
    if (r.mag.soft_iron) {
        const Mat3& w = r.mag.ellipsoid.correction;
        const double s[3] = {sm.x, sm.y, sm.z};
        std::string v;
        // i / 3 is the row and i % 3 the column: i = 5 is row 1, column 2. With signs 1,-1,-1 that
        // element keeps its value (-1 times -1), while row 0, column 1 changes sign. Since S S is
        // the identity, S W S on signed readings equals S times W on the board's.
        for (int i = 0; i < 9; ++i) v += (i ? "," : "") + num(s[i / 3] * w.m[i / 3][i % 3] * s[i % 3], "%.5f");
        out.push_back({"--mag-soft-iron", "mag_soft_iron", v,
                       "the shape of the readings' ellipsoid fit (coverage " + num(r.mag.coverage, "%.3f") + ")",
                       "the field's ellipsoid is too uneven to correct"});
    }
    out.push_back({"--inclination", "inclination", num(r.field.dip_deg, "%.1f"),
                   "the field's dip against gravity over " + std::to_string(r.field.rows) + " rows",
                   "the field's dip is steeper than the trackers take"});
    // A lag found below zero is not offered as a setting, though the report still shows it.
    if (r.mag_delay.ok && r.mag_delay.delay_s >= 0.0)
        out.push_back({"--mag-delay", "mag_delay", num(r.mag_delay.delay_s, "%.3f"),
                       "the magnetometer's lag behind the gyroscope's turns, " + ms(r.mag_delay.delay_s),
                       "the magnetometer lags the gyroscope by more than the trackers take"});
    return out;
}

// The settings the estimator reads (the table says where each acts; the
// signs, outside it, act on every reading).
std::vector<Setting> settings_of(const SetupResult& r, orvocall::Filter filter) {
    std::vector<Setting> out;
    for (Setting& s : all_settings(r, filter)) {
        const orvocall::SettingRow* row = orvocall::find_caller_setting(s.key.c_str());
        // A key without a row is kept: the signs are handled outside the table.
        if (row == nullptr || orvocall::acts_with(*row, filter)) out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

std::string format_settings(const SetupResult& r, orvocall::Filter filter, SettingsStyle style) {
    std::string text;
    for (const Setting& s : settings_of(r, filter))
        text += style == SettingsStyle::command_line ? s.option + " " + s.value + "\n"
                                                     : "; " + s.measured + "\n" + s.key + " = " + s.value + "\n";
    return text;
}

// Expects a result that estimate_setup returned: the row rate divides by the time span, which
// needs rising times. The estimates are printed whether or not the filter uses them; only the list
// of settings near the end is filtered.
std::string format_report(const SetupResult& r, orvocall::Filter filter) {
    std::ostringstream o;
    // Rows less one, since 1001 rows over 10 s have 1000 intervals: 100 rows/s.
    o << "log: " << r.rows << " rows, " << num(r.first_time, "%.2f") << " to " << num(r.last_time, "%.2f") << " s ("
      << num(static_cast<double>(r.rows - 1) / (r.last_time - r.first_time), "%.1f") << " rows/s); "
      << r.rests.rests.size() << " rests, the longest " << num(r.rest.start_s, "%.2f") << " to "
      << num(r.rest.end_s, "%.2f") << " s\n";
    o << "gyroscope at rest (deg/s, the log's axes): zero " << triple(r.gyro.zero_dps, "%.4f") << ", noise "
      << triple(r.gyro.noise_dps, "%.4f") << " per row, " << triple(r.gyro.step_noise_dps, "%.4f")
      << " over two library samples\n";
    o << "  sensitivity " << num(r.gyro.sensitivity, "%g") << " puts the stillness band (1.5 steps) at "
      << num(1.5 * kOffsetUnitsPerConverterStep * 1000.0 / r.gyro.sensitivity, "%.4f") << " deg/s; zero level "
      << triple(r.gyro_zero_level, "%.6f") << " offset units\n";
    o << "accelerometer: " << num(r.acc.rest_magnitude_g, "%.4f") << " g at rest";
    if (r.acc.per_axis)
        o << "; per axis (" << r.acc.still_rows << " near-still rows): scale " << triple(r.acc.scale, "%.4f")
          << ", offset " << triple(r.acc.offset_g, "%.4f") << " g (not a setting), fit RMS "
          << num(r.acc.axis_fit.rms, "%.4f") << " g\n";
    else
        o << "; one scale " << num(r.acc.scale.x, "%.4f") << " (axis span " << num(r.acc.axis_span, "%.2f")
          << ", below " << num(kMinAccAxisSpan, "%.1f") << " for a scale per axis)\n";
    o << "signs (into x forward, y right, z down): gyroscope " << signs(r.gyro_signs) << ", accelerometer "
      << signs(r.acc_signs.signs) << ", magnetometer " << signs(r.mag_signs) << "\n";
    o << "  median mismatch of the gyroscope's turn of gravity " << score(r.gyro_scores.score[r.gyro_scores.best])
      << ", next best signs " << score(r.gyro_scores.runner_up) << " (" << r.gyro_scores.windows
      << " windows); of the field " << score(r.mag_scores.score[r.mag_scores.best]) << ", next "
      << score(r.mag_scores.runner_up) << "\n";
    // Taken from the sphere's radius even when the sphere was refused, so that its figures can
    // still be shown. f points into field_format, which must stay in scope.
    const FieldFormat field_format(r.mag.sphere.radius);
    const char* const f = field_format.text;
    o << "magnetometer (updates " << num(r.mag_update_hz, "%.0f")
      << " times a second): sphere fit centre (the log's axes) " << triple(r.mag.sphere.centre, f) << ", radius "
      << num(r.mag.sphere.radius, f) << ", RMS " << num(r.mag.sphere.rms, f) << ", spread "
      << num(r.mag.spread, "%.3f");
    if (!r.mag.hard_iron)
        o << ": not trusted, no hard iron\n";
    else if (r.mag.soft_iron)
        o << "; coverage " << num(r.mag.coverage, "%.3f") << ": soft iron fitted (ellipsoid RMS "
          << num(r.mag.ellipsoid.rms, f) << "), centre " << triple(r.mag.used().centre, f) << "\n";
    else if (r.mag.coverage < kMinSoftIronCoverage)
        o << "; coverage " << num(r.mag.coverage, "%.3f") << ", below " << num(kMinSoftIronCoverage, "%.3f")
          << ": no soft iron\n";
    else
        o << "; coverage " << num(r.mag.coverage, "%.3f") << ", but the readings fit no ellipsoid: no soft iron\n";
    o << "  field strength " << num(r.field.strength, f) << " units, dip " << num(r.field.dip_deg, "%.1f") << " deg (+-"
      << num(r.field.dip_spread_deg, "%.1f") << ", " << r.field.rows << " rows)\n";
    // Below the window minimum estimate_delay returned early, so the other figures hold only their
    // defaults and are not printed. With enough windows but no ok, the delay shown is the edge of
    // the searched range.
    const auto delay = [&](const char* what, const DelayEstimate& d) {
        o << what;
        if (d.windows < kMinDelayWindows)
            o << "not estimated (" << d.windows << " turning windows)\n";
        else
            o << (d.ok ? "" : "no clear minimum, ") << num(d.delay_s * 1000.0, "%.1f") << " ms (mismatch "
              << num(d.mismatch_at_zero, "%.4f") << " at 0, " << num(d.mismatch_at_delay, "%.4f") << "; " << d.windows
              << " windows)\n";
    };
    delay("magnetometer delay against the gyroscope: ", r.mag_delay);
    delay("  accelerometer's, for comparison: ", r.acc_delay);
    o << "settings for " << filter_word(filter) << ", each from:\n";
    for (const Setting& s : settings_of(r, filter)) o << "  " << s.option << ": " << s.measured << "\n";
    for (const std::string& w : r.warnings) o << "warning: " << w << "\n";
    return o.str();
}

// Tries each value by setting it in a scratch configuration through the settings table, and throws
// on the first refused one with its cause. It parses the printed text, not the estimate, so a dip
// of 89.96 is judged as the 90.0 the user will see.
void check_settings(const SetupResult& r, orvocall::Filter filter) {
    for (const Setting& s : settings_of(r, filter)) {
        const orvocall::SettingRow* entry = orvocall::find_caller_setting(s.key.c_str());
        if (entry == nullptr || entry->kind == orvocall::SettingKind::choice) continue;  // the signs, the filter
        const std::vector<std::string> fields = split_fields(s.value);
        double v[9];
        int n = 0;
        // Tested before the loop so that v is not overrun; the soft-iron matrix needs all nine.
        // The first field that does not parse ends the loop, and the setting is then refused.
        bool ok = fields.size() <= 9;
        for (std::size_t i = 0; ok && i < fields.size(); ++i) ok = parse_number(fields[i], v[n++]);
        orvocall::CallerConfig scratch;
        if (ok && orvocall::set_caller_setting(*entry, v, n, scratch) == orvocall::SettingError::none) continue;
        char expected[96];
        orvocall::describe_setting(*entry, expected, sizeof expected);
        throw std::runtime_error("cannot estimate " + s.key + ": " + s.value + " is not " + expected + ": " + s.cause);
    }
}

namespace {

// The log's name in a comment: a control byte (one that would end the
// line among them) as \xNN.
std::string comment_text(const std::string& name) {
    std::string out;
    for (const char ch : name) {
        // char may be signed, in which case bytes from 0x80 up would be negative and fail the test
        // below; as unsigned they pass, so UTF-8 names stay readable.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7f) {
            out += ch;
        } else {
            char hex[5];
            // A newline in the name becomes \x0a; left as it is, the rest of the name would start
            // a line of its own and could be read as a setting.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

std::string format_settings_file(const SetupResult& r, orvocall::Filter filter, const std::string& log_name) {
    std::string text =
        "; Settings of the do-it-yourself headset library (KestoDevice_DLL.dll),\n"
        "; estimated by orvo_setup from " +
        comment_text(log_name) +
        ".\n"
        "; Only those the estimator " +
        filter_word(filter) +
        " reads; each under what it was measured from.\n"
        "; Put this file beside the DLL; add the serial port (port = COM3) and any\n"
        "; other settings. Every value is in the library's axes (x forward, y right,\n"
        "; z down), after the signs: the caller corrects the signed readings.\n";
    return text + format_settings(r, filter, SettingsStyle::settings_file);
}

}  // namespace rig
