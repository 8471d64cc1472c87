// One line of the sensor board's output on its own: gyroscope x, y, z
// (degrees per second), accelerometer x, y, z (g), magnetometer x, y, z
// (any unit), comma-separated, optionally led by a time column (seconds).
// The library itself reads lines through HeadPipeline::TakeLine.
#ifndef DIYHEADSET_SENSOR_LINE_H
#define DIYHEADSET_SENSOR_LINE_H

namespace diy {

struct SensorReading {
    bool has_time = false;
    double time_s = 0.0;      // the line's own time column, when has_time
    double gyro_dps[3] = {};  // degrees per second
    double acc_g[3] = {};     // g
    double mag[3] = {};       // sensor units
};

enum class LineKind { reading, blank, malformed };

// Nine numbers, or ten with the time first, within the reading limits.
// Blank lines are "blank"; all else (a header, a cut line, a text message)
// is "malformed".
LineKind ParseSensorLine(const char* line, SensorReading& reading);

}  // namespace diy

#endif
