// The sensor board's serial port: 8 data bits, no parity, one stop bit, no
// flow control, DTR and RTS on (many USB boards send only with DTR set).
#ifndef DIYHEADSET_SERIAL_PORT_H
#define DIYHEADSET_SERIAL_PORT_H

#include <windows.h>

#include "settings.h"

namespace diy {

// A read waits at most this long for the first byte.
const DWORD kReadWaitMs = 100;

// The open port, or INVALID_HANDLE_VALUE (GetLastError tells why).
HANDLE OpenSerialPort(const Settings& settings);
// The same by name ("COM3", or a device path "\\.\COM3") and rate.
HANDLE OpenSerialPort(const char* port, unsigned long baud);

// False once the device has gone (unplugged, or its driver ended).
bool SerialPortPresent(HANDLE port);

}  // namespace diy

#endif
