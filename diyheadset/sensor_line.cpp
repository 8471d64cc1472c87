/*
 * Parses a single line with a fresh log reader and copies the result into plain arrays, so no
 * state passes from one call to the next.
 */
#include "sensor_line.h"

#include <cstring>

#include "log_line.h"

namespace diy {

LineKind ParseSensorLine(const char* line, SensorReading& reading) {
    orvocall::LogLineReader reader(orvocall::LineColumns::as_first_row, false);
    orvocall::LogLine read;
    // Numbered 2 and not 1, so that the line isn't taken for a possible header at the top of a
    // log.
    const orvocall::LineKind kind = reader.read(line, std::strlen(line), 2, read);
    if (kind == orvocall::LineKind::blank) return LineKind::blank;
    if (kind != orvocall::LineKind::row) return LineKind::malformed;
    reading.has_time = read.has_time;
    reading.time_s = read.time;
    const orvocall::Vec3* sensors[3] = {&read.gyro_dps, &read.acc_g, &read.mag};
    double* out[3] = {reading.gyro_dps, reading.acc_g, reading.mag};
    for (int k = 0; k < 3; ++k) {
        out[k][0] = sensors[k]->x;
        out[k][1] = sensors[k]->y;
        out[k][2] = sensors[k]->z;
    }
    return LineKind::reading;
}

}  // namespace diy
