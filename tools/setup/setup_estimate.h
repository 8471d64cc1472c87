// Set-up from a user's own recording (a rest, then turns through many
// attitudes): every estimate orvo_setup reports, in the order each needs
// the one before.
#ifndef RIG_SETUP_ESTIMATE_H
#define RIG_SETUP_ESTIMATE_H

#include <istream>
#include <string>
#include <vector>

#include "acc_setup.h"
#include "axis_signs.h"
#include "csv_io.h"
#include "gyro_setup.h"
#include "mag_delay.h"
#include "mag_setup.h"
#include "rest_finder.h"

namespace rig {

// Fewer turning windows than this leave a sensor's signs undecided.
constexpr std::size_t kMinSignWindows = 20;

struct SetupOptions {
    // The field points up (southern magnetic hemisphere): decides the
    // magnetometer's overall sign, which turning alone cannot.
    bool southern = false;
    // The stillness band in standard deviations of the resting gyroscope's
    // two-sample change (sets the sensitivity).
    double band_sigmas = kStillnessBandSigmas;
};

struct SetupResult {
    std::size_t rows = 0;
    double first_time = 0.0, last_time = 0.0;
    RestReport rests;
    RestSegment rest;  // the longest rest: the gyroscope's zero level and noise
    GyroSetup gyro;

    // Signs into the library's axes.
    AccSigns acc_signs;
    SignScores gyro_scores;
    Vec3 gyro_signs{1, 1, 1};
    SignScores mag_scores;
    Vec3 mag_signs{1, 1, 1};
    // False when the turning did not decide them and the accelerometer's
    // signs were taken.
    bool gyro_signs_sure = true, mag_signs_sure = true;

    Vec3 gyro_zero_level;  // setting, offset units, the library's axes
    AccSetup acc;
    MagSetup mag;
    double mag_update_hz = 0.0;  // how often the reading changes
    FieldGeometry field;
    DelayEstimate mag_delay;
    DelayEstimate acc_delay;  // a check: near 0 when the timing is sound

    std::vector<std::string> warnings;
};

// Reads a log in orvo_replay's input format (time, gyroscope deg/s,
// accelerometer g, magnetometer); throws CsvError or std::runtime_error.
std::vector<LogRow> read_setup_log(std::istream& in);

// Throws std::runtime_error when the log cannot give the estimates (too
// short, no rest, times not rising).
SetupResult estimate_setup(const std::vector<LogRow>& rows, const SetupOptions& options = {});

}  // namespace rig

#endif
