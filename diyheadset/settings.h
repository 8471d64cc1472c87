// Settings of the do-it-yourself headset library, read from
// KestoDevice_DLL.ini beside it: "key = value" lines, ';' or '#' comments,
// [section] lines allowed and ignored. A missing key keeps its default; an
// unknown key or a value out of range is an error naming the line.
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
    int32_t mode_code = 1023;    // 222, 223, 511 or 1023
    uint32_t calc_options = 15;  // bits 1, 2, 4, 8
    // Thousandths of an offset unit per degree per second, axes x, y, z.
    double gyro_sensitivity[3] = {5, 5, 5};
    // Starting zero-rate offset of the gyroscope axes, offset units.
    double gyro_zero_level[3] = {2, 2, 2};
};

// Parses the text of a settings file over the defaults in `settings`.
// On error returns false, leaves `settings` partly updated and writes a
// message ("line 3: baud: ...") into `error`.
bool ParseSettings(const char* text, size_t length, Settings& settings, char* error, size_t error_size);

// The caller core's configuration for these settings.
orvocall::CallerConfig CallerConfigOf(const Settings& settings);

}  // namespace diy

#endif
