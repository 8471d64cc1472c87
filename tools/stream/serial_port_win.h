// A serial port through Win32 (the headset library's settings: 8N1, no flow
// control, DTR and RTS on; a read returns after a short pause in the bytes
// or 100 ms without any).
#ifndef RIG_SERIAL_PORT_WIN_H
#define RIG_SERIAL_PORT_WIN_H

#include <windows.h>

#include <string>

namespace rig {

// "COM3" or "\\.\COM3"; INVALID_HANDLE_VALUE (GetLastError says why) on failure.
HANDLE open_serial_port(const std::string& name, long baud);
// False once the device has gone.
bool serial_port_present(HANDLE port);

}  // namespace rig

#endif
