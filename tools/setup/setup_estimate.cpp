/*
 * Turns a recording into the estimates the tool reports. read_setup_log supplies rows with rising
 * times, and estimate_setup works through them in an order that matters: the rest gives the
 * gyroscope's zero, the accelerometer's signs lead to the gyroscope's, and these lead to the
 * magnetometer's signs and the delays. A log that is too short or has no rest throws; several
 * weaker findings add a warning instead, some with a fallback.
 */
#include "setup_estimate.h"

#include <cmath>
#include <stdexcept>

namespace rig {

namespace {

// A sign search is clear when the best candidate beats every other one that
// is not its negation by half as much again.
bool clear(const SignScores& s) { return s.score[s.best] * 1.5 < s.runner_up; }

}  // namespace

std::vector<LogRow> read_setup_log(std::istream& in) {
    SensorLogReader reader(in);
    std::vector<LogRow> rows;
    LogRow row;
    while (reader.next(row)) {
        // Written as a negation so that a NaN time is refused along with equal and falling ones;
        // the update rate later divides by the time span.
        if (!rows.empty() && !(row.time > rows.back().time))
            throw CsvError(row.line, "time " + format_fixed(row.time, 6) + " s does not rise");
        rows.push_back(row);
    }
    return rows;
}

SetupResult estimate_setup(const std::vector<LogRow>& rows, const SetupOptions& options) {
    SetupResult s;
    s.rows = rows.size();
    if (rows.size() < 100)
        throw std::runtime_error("the log has " + std::to_string(rows.size()) + " rows; at least 100 are needed");
    s.first_time = rows.front().time;
    s.last_time = rows.back().time;

    // Gyroscope at rest.
    s.rests = find_rests(rows);
    if (s.rests.rests.empty())
        throw std::runtime_error("no rest of at least " + format_fixed(kMinRestSeconds, 1) +
                                 " s found: record a rest first, then turn");
    s.rest = s.rests.rests[s.rests.longest];
    s.gyro = estimate_gyro(rows, s.rest, options.band_sigmas);

    // Accelerometer signs from the rest (the head level), then the
    // gyroscope's against the accelerometer's turn of gravity.
    const RowStats rest_stats = row_stats(rows, s.rest.begin, s.rest.end);
    s.acc_signs = acc_signs_at_rest(rest_stats.acc_mean);
    // 0.9 is the cosine of about 26 deg, so a smaller tilt passes without a warning.
    if (s.acc_signs.gravity_along_z < 0.9)
        s.warnings.push_back("gravity at the rest is " +
                             format_fixed(std::acos(std::fmin(1.0, s.acc_signs.gravity_along_z)) * kRadToDeg, 0) +
                             " deg off the board's z axis: signs assume the board level at the rest");
    std::vector<double> times;
    std::vector<Vec3> acc, mag_raw;
    times.reserve(rows.size());
    acc.reserve(rows.size());
    for (const LogRow& r : rows) {
        times.push_back(r.time);
        acc.push_back(scale_axes(s.acc_signs.signs, r.acc_g));
        mag_raw.push_back(r.mag);
    }
    const VectorSeries acc_series(times, acc);
    // Only windows whose ends feel gravity alone, within 5 %, of gravity
    // averaged over 0.1 s either side (vibration).
    const LengthGate gravity_only{norm(rest_stats.acc_mean), 0.05 * norm(rest_stats.acc_mean)};
    // The signs are scored on smoothed readings, while the delay search further down uses the
    // unsmoothed acc_series.
    s.gyro_scores =
        score_gyro_signs(rows, s.gyro.zero_dps, VectorSeries(times, moving_average(times, acc, 0.1)), gravity_only);
    s.gyro_signs = sign_candidates()[s.gyro_scores.best];
    // clear() wants the runner-up above 1.5 times the best: 0.02 against 0.05 passes, 0.04 against
    // 0.05 does not. Otherwise the accelerometer's signs stand in and gyro_signs_sure records it.
    if (s.gyro_scores.windows < kMinSignWindows || !clear(s.gyro_scores)) {
        s.gyro_signs = s.acc_signs.signs;
        s.gyro_signs_sure = false;
        s.warnings.push_back(
            "too little turning away from the vertical to check the gyroscope's signs: "
            "the accelerometer's taken");
    }

    // The zero is measured in the board's axes and the setting is in the library's, so the signs
    // are applied first.
    const Vec3 zero_body = scale_axes(s.gyro_signs, s.gyro.zero_dps);
    s.gyro_zero_level = zero_level_for(zero_body, s.gyro.sensitivity);
    for (double z : {s.gyro_zero_level.x, s.gyro_zero_level.y, s.gyro_zero_level.z})
        if (z < kMinZeroLevel || z > kMaxZeroLevel)
            s.warnings.push_back("the zero level leaves 0 to 4 at this sensitivity: the gyroscope's bias is too large");

    s.acc = estimate_acc(rows, s.rests, s.gyro.zero_dps);

    // Magnetometer: fit, then signs against the gyroscope in the library's axes.
    s.mag = fit_magnetometer(rows);
    if (!s.mag.hard_iron)
        s.warnings.push_back(
            "the magnetometer's readings do not cover enough directions (or are disturbed) for "
            "a hard-iron fit: none applied; turn through more attitudes");
    else if (s.mag.sphere.rms > 0.05 * s.mag.sphere.radius)
        s.warnings.push_back("the magnetometer's readings stray " + format_fixed(s.mag.sphere.rms, 2) +
                             " units (RMS) from the fitted sphere: a magnetic disturbance?");
    std::size_t changes = 0;
    // Counts rows that differ from the one before, so a reading held over several rows counts
    // once: 1000 changes in 50 s give 20 Hz.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].mag.x != rows[i - 1].mag.x || rows[i].mag.y != rows[i - 1].mag.y ||
            rows[i].mag.z != rows[i - 1].mag.z)
            ++changes;
    s.mag_update_hz = static_cast<double>(changes) / (s.last_time - s.first_time);
    std::vector<Vec3> mag;
    mag.reserve(rows.size());
    for (const LogRow& r : rows) mag.push_back(apply_fit(s.mag.used(), r.mag));
    s.mag_scores = score_vector_signs(turn_windows(rows, s.gyro_signs, s.gyro.zero_dps, kSignWindowSeconds,
                                                   kTurnWindowStride, kTurnWindowMinAngle),
                                      times, mag);
    s.mag_signs = sign_candidates()[s.mag_scores.best];
    if (s.mag_scores.windows < kMinSignWindows || !clear(s.mag_scores)) {
        s.mag_signs = s.acc_signs.signs;
        s.mag_signs_sure = false;
        s.warnings.push_back("the magnetometer's signs are uncertain: the accelerometer's taken");
    }
    s.field = field_geometry(rows, s.mag.used(), s.acc_signs.signs, s.mag_signs, s.gyro.zero_dps);
    // Turning cannot tell the readings from their negation: the dip's sign decides.
    if (s.mag_signs_sure && (s.field.dip_deg < 0.0) != options.southern) {
        s.mag_signs = -1.0 * s.mag_signs;
        s.field.dip_deg = -s.field.dip_deg;
    }

    // Delays against the gyroscope.
    const std::vector<TurnWindow> windows =
        turn_windows(rows, s.gyro_signs, s.gyro.zero_dps, kTurnWindowSeconds, kTurnWindowStride, kTurnWindowMinAngle);
    // Built after the possible sign flip, because windows holds turns in the library's axes and
    // the readings must match them.
    std::vector<Vec3> mag_body;
    mag_body.reserve(mag.size());
    for (const Vec3& m : mag) mag_body.push_back(scale_axes(s.mag_signs, m));
    s.mag_delay = estimate_delay(windows, VectorSeries(times, mag_body));
    s.acc_delay = estimate_delay(windows, acc_series, gravity_only);
    if (!s.mag_delay.ok) s.warnings.push_back("no clear magnetometer delay: turn faster, or for longer");
    return s;
}

}  // namespace rig
