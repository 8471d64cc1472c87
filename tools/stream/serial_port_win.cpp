/*
 * Refuses a rate that is not in the shared table with ERROR_INVALID_PARAMETER, and hands the
 * opening and the presence check to the headset library.
 */
#include "serial_port_win.h"

#include "diyheadset/serial_port.h"
#include "serial_port.h"

namespace rig {

HANDLE open_serial_port(const std::string& name, long baud) {
    if (!is_supported_baud(baud)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return diy::OpenSerialPort(name.c_str(), static_cast<unsigned long>(baud));
}

bool serial_port_present(HANDLE port) { return diy::SerialPortPresent(port); }

}  // namespace rig
