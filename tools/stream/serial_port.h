// A serial port's rates; on POSIX systems the port in raw mode (termios,
// serial_port_posix.cpp): 8 data bits, no parity, no echo, no line editing,
// non-blocking reads. Windows opens it in serial_port_win.h.
#ifndef RIG_SERIAL_PORT_H
#define RIG_SERIAL_PORT_H

#include <string>

#include "diyheadset/baud_range.h"

namespace rig {

constexpr long kDefaultBaud = 115200;
// The range a board is read at, shared with the headset library's settings.
constexpr long kMinBaud = DIY_BAUD_MIN;
constexpr long kMaxBaud = DIY_BAUD_MAX;

// The rates a port can be set to: the standard steps within the range.
bool is_supported_baud(long baud);
// Those rates, as a list for a message.
std::string supported_bauds();

#ifndef _WIN32
// Opens and configures the port; -1 with errno set (ENOTTY for a file that
// is not a terminal) on failure.
int open_serial_port(const std::string& path, long baud);
#endif

}  // namespace rig

#endif
