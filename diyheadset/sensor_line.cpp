/*
 * Sorts a line's numbers into a reading, which stays untouched when the line is blank or
 * malformed.
 */
#include "sensor_line.h"

#include <cstring>

#include "text_fields.h"

namespace diy {

LineKind ParseSensorLine(const char* line, SensorReading& reading) {
    const char* p = line;
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    if (*p == '\0') return LineKind::blank;
    double v[10];
    const int n = SplitNumbers(line, v, 10);
    if (n != 9 && n != 10) return LineKind::malformed;
    // Index of the first gyroscope value: ten numbers give 1, so gyro is v[1..3], acc v[4..6] and
    // mag v[7..9].
    const int first = n - 9;
    reading.has_time = n == 10;
    reading.time_s = reading.has_time ? v[0] : 0.0;
    for (int i = 0; i < 3; ++i) {
        reading.gyro_dps[i] = v[first + i];
        reading.acc_g[i] = v[first + 3 + i];
        reading.mag[i] = v[first + 6 + i];
    }
    return LineKind::reading;
}

}  // namespace diy
