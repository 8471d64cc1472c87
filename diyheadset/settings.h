// Settings of the do-it-yourself headset library, read from
// KestoDevice_DLL.ini beside it: "key = value" lines, ';' or '#' comments
// (of any length), [section] lines allowed and ignored. A missing key keeps
// its default; an unknown key, a key given twice (also by its other name),
// a value out of range or one too small for a double is an error naming the
// line. Besides
// port, baud and the signs, every caller setting of the core's table, with
// the names and ranges of orvo_stream's options.
#ifndef DIYHEADSET_SETTINGS_H
#define DIYHEADSET_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#include "caller_config.h"

namespace diy {

struct Settings {
    char port[8] = "COM1";        // "COM1" to "COM256"
    unsigned long baud = 115200;  // bits per second, 8 data bits, no parity, 1 stop bit
    // Each axis of a sensor is multiplied by its sign (+1 or -1).
    double gyro_signs[3] = {1, 1, 1};
    double acc_signs[3] = {1, 1, 1};
    double mag_signs[3] = {1, 1, 1};
    // The caller core's settings (mode, options, gain, sensitivity, zero
    // level, timing, conditioning, ...), by the names of its table.
    orvocall::CallerConfig caller = orvocall::real_sensor_defaults();
};

// Parses the text of a settings file over the defaults in `settings`.
// On error returns false, leaves `settings` partly updated and writes a
// message ("line 3: baud: ...") into `error`.
bool ParseSettings(const char* text, size_t length, Settings& settings, char* error, size_t error_size);

}  // namespace diy

#endif
