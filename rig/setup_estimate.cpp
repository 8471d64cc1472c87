/*
 * Works out from a recorded log how the sensors are mounted and calibrated: axis signs, gyroscope
 * zero level, magnetometer fit and delays. Each step feeds the next: the longest rest gives the
 * gyroscope's zero and the accelerometer's signs, gravity's turning then gives the gyroscope's
 * signs, and those give the magnetometer's signs and the delays. A log that rules out an estimate
 * throws, while a doubtful result adds a warning and goes on.
 */
#include "setup_estimate.h"

#include <cmath>
#include <stdexcept>

namespace rig {

namespace {

// A sign search is clear when the best candidate beats every other one that
// is not its negation by half as much again.
bool clear(const SignScores& s) { return s.score[s.best] * 1.5 < s.runner_up; }

// Pairs each row's time with the value at the same index, so values must hold one entry per row,
// in row order.
VectorSeries series_of(const std::vector<LogRow>& rows, const std::vector<Vec3>& values) {
    std::vector<double> t;
    t.reserve(rows.size());
    for (const LogRow& r : rows) t.push_back(r.time);
    return VectorSeries(std::move(t), values);
}

}  // namespace

std::vector<LogRow> read_setup_log(std::istream& in) {
    SensorLogReader reader(in);
    std::vector<LogRow> rows;
    LogRow row;
    while (reader.next(row)) {
        // Times must rise strictly: an equal time is refused as well as an earlier one, and the
        // error names the offending line.
        if (!rows.empty() && !(row.time > rows.back().time))
            throw CsvError(row.line, "time " + format_fixed(row.time, 6) + " s does not rise");
        rows.push_back(row);
    }
    return rows;
}

SetupResult estimate_setup(const std::vector<LogRow>& rows, const SetupOptions& options) {
    SetupResult s;
    s.rows = rows.size();
    if (rows.size() < 100) throw std::runtime_error("the log has " + std::to_string(rows.size()) + " rows; at least 100 are needed");
    s.first_time = rows.front().time;
    s.last_time = rows.back().time;

    // Gyroscope at rest.
    s.rests = find_rests(rows);
    if (s.rests.rests.empty())
        throw std::runtime_error("no rest of at least " + format_fixed(kMinRestSeconds, 1) +
                                 " s found: record a rest first, then turn");
    // longest is an index into the list of rests, valid only because the empty list was refused
    // above.
    s.rest = s.rests.rests[s.rests.longest];
    s.gyro = estimate_gyro(rows, s.rest);

    // Accelerometer signs from the rest (the head level), then the
    // gyroscope's against the accelerometer's turn of gravity.
    const RowStats rest_stats = row_stats(rows, s.rest.begin, s.rest.end);
    s.acc_signs = acc_signs_at_rest(rest_stats.acc_mean);
    // 0.9 is the cosine of about 26 degrees, so a greater tilt at the rest brings the warning. The
    // fmin below keeps rounding just above 1 from making acos return NaN.
    if (s.acc_signs.gravity_along_z < 0.9)
        s.warnings.push_back("gravity at the rest is " +
                             format_fixed(std::acos(std::fmin(1.0, s.acc_signs.gravity_along_z)) * kRadToDeg, 0) +
                             " deg off the board's z axis: signs assume the board level at the rest");
    std::vector<Vec3> acc;
    acc.reserve(rows.size());
    for (const LogRow& r : rows) acc.push_back(scale_axes(s.acc_signs.signs, r.acc_g));
    const VectorSeries acc_series = series_of(rows, acc);
    // Only windows whose ends feel gravity alone, within 5 %.
    const LengthGate gravity_only{norm(rest_stats.acc_mean), 0.05 * norm(rest_stats.acc_mean)};
    // The accelerometer series already carries its signs, so the gyroscope's signs are found in
    // the same body axes.
    s.gyro_scores = score_gyro_signs(rows, s.gyro.zero_dps, acc_series, gravity_only);
    s.gyro_signs = sign_candidates()[s.gyro_scores.best];
    // Lower scores are better: with a best score of 2, the runner-up must be above 3 to count as
    // clear. Fewer than 20 windows is doubtful whatever the scores.
    if (s.gyro_scores.windows < 20 || !clear(s.gyro_scores))
        s.warnings.push_back("the gyroscope's signs are uncertain (too little turning away from the vertical)");

    // The zero was measured in the logged axes; the signs have to be applied before it is turned
    // into a level for the body axes.
    const Vec3 zero_body = scale_axes(s.gyro_signs, s.gyro.zero_dps);
    s.gyro_zero_level = zero_level_for(zero_body, s.gyro.sensitivity);
    for (double z : {s.gyro_zero_level.x, s.gyro_zero_level.y, s.gyro_zero_level.z})
        if (z < kMinZeroLevel || z > kMaxZeroLevel)
            s.warnings.push_back("the zero level leaves 0 to 4 at this sensitivity: the gyroscope's bias is too large");

    s.acc = estimate_acc(rows, s.rests, s.gyro.zero_dps);

    // Magnetometer: fit, then signs against the gyroscope in the library's axes.
    s.mag = fit_magnetometer(rows);
    // Without a sphere there is no correction to apply, and both the sign search and the delay
    // below need corrected readings.
    if (!s.mag.sphere.ok) throw std::runtime_error("the magnetometer's readings fit no sphere");
    std::vector<double> times;
    std::vector<Vec3> mag;
    for (const LogRow& r : rows) {
        times.push_back(r.time);
        // Corrected by the fit but still in the logged axes, because the sign search has to try
        // the signs itself.
        mag.push_back(apply_fit(s.mag.used(), r.mag));
    }
    s.mag_scores = score_vector_signs(turn_windows(rows, s.gyro_signs, s.gyro.zero_dps, kSignWindowSeconds,
                                                   kTurnWindowStride, kTurnWindowMinAngle),
                                      times, mag);
    // These windows serve the delay estimates further down; the sign search above uses its own
    // window length.
    const std::vector<TurnWindow> windows = turn_windows(rows, s.gyro_signs, s.gyro.zero_dps, kTurnWindowSeconds,
                                                         kTurnWindowStride, kTurnWindowMinAngle);
    s.mag_signs = sign_candidates()[s.mag_scores.best];
    s.field = field_geometry(rows, s.mag.used(), s.acc_signs.signs, s.mag_signs, s.gyro.zero_dps);
    // Turning cannot tell the readings from their negation: the dip's sign decides.
    if ((s.field.dip_deg < 0.0) != options.southern) {
        // Negating all three signs reverses the field vector, so the dip merely changes sign and
        // needs no new computation. In the north, a dip of -60 with signs (1, -1, -1) becomes 60
        // with (-1, 1, 1); with southern set, a positive dip is turned negative instead.
        s.mag_signs = -1.0 * s.mag_signs;
        s.field.dip_deg = -s.field.dip_deg;
    }
    if (!clear(s.mag_scores)) s.warnings.push_back("the magnetometer's signs are uncertain");
    // The limit grows with the field: for a radius of 50 units, a scatter above 2.5 warns.
    if (s.mag.sphere.rms > 0.05 * s.mag.sphere.radius)
        s.warnings.push_back("the magnetometer's readings stray " + format_fixed(s.mag.sphere.rms, 2) +
                             " units (RMS) from the fitted sphere: a magnetic disturbance, or too little turning");

    // Delays against the gyroscope.
    std::vector<Vec3> mag_body;
    // Must follow the dip check, which may still have flipped the signs.
    for (const Vec3& m : mag) mag_body.push_back(scale_axes(s.mag_signs, m));
    s.mag_delay = estimate_delay(windows, VectorSeries(times, mag_body));
    s.acc_delay = estimate_delay(windows, acc_series);
    if (!s.mag_delay.ok) s.warnings.push_back("no clear magnetometer delay: turn faster, or for longer");
    return s;
}

}  // namespace rig
