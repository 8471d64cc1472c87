// A serial port in raw mode (termios): 8 data bits, no parity, no echo, no
// line editing, non-blocking reads.
#ifndef RIG_SERIAL_PORT_H
#define RIG_SERIAL_PORT_H

#include <string>

namespace rig {

constexpr long kDefaultBaud = 115200;

// The rates a port can be set to.
bool is_supported_baud(long baud);
extern const char* const kSupportedBauds;

// Opens and configures the port; -1 with errno set (ENOTTY for a file that
// is not a terminal) on failure.
int open_serial_port(const std::string& path, long baud);

}  // namespace rig

#endif
