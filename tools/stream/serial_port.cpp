/*
 * Answers which baud rates may be used, from one table cut down to the shared range, so the check
 * and the list shown to the user agree.
 */
#include "serial_port.h"

#include <string>

namespace rig {

namespace {

// The termios steps; those within the shared range are offered.
const long kBauds[] = {
    300,    600,    1200,   2400,    4800,    9600,    19200,   38400,   57600,   115200,  230400,  460800,
    500000, 576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000,
};

}  // namespace

std::string supported_bauds() {
    std::string text;
    for (const long b : kBauds) {
        // The same range test as in is_supported_baud; changing one alone would list rates that
        // are then refused.
        if (b < kMinBaud || b > kMaxBaud) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(b);
    }
    return text;
}

bool is_supported_baud(long baud) {
    if (baud < kMinBaud || baud > kMaxBaud) return false;
    for (const long b : kBauds) {
        if (b == baud) return true;
    }
    return false;
}

}  // namespace rig
