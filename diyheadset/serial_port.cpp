/*
 * Opens a serial port for blocking reads with short timeouts and checks whether its device still
 * answers. Opening builds the device path, then sets line format and timeouts; the caller owns the
 * returned handle and must close it.
 */
#include "serial_port.h"

#include <cstdio>
#include <cstring>

namespace diy {

namespace {

// After the first byte, a pause this long between bytes ends a read, so a
// line is handed on as soon as it has arrived.
const DWORD kByteGapMs = 5;

bool Configure(HANDLE port, unsigned long baud) {
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    // Starts from the driver's current state, so fields not set below keep valid values.
    if (!GetCommState(port, &dcb)) return false;
    dcb.BaudRate = baud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    // With this on, a framing or overrun error would fail further reads until ClearCommError is
    // called.
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(port, &dcb)) return false;
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = kByteGapMs;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    // The multiplier is 0, so this limit does not grow with the number of bytes asked for.
    timeouts.ReadTotalTimeoutConstant = kReadWaitMs;
    if (!SetCommTimeouts(port, &timeouts)) return false;
    // Drops bytes received before the format was set, which may be garbled.
    PurgeComm(port, PURGE_RXCLEAR);
    return true;
}

}  // namespace

HANDLE OpenSerialPort(const Settings& settings) { return OpenSerialPort(settings.port, settings.baud); }

HANDLE OpenSerialPort(const char* name, unsigned long baud) {
    char path[64];
    const bool device_path = std::strncmp(name, "\\\\.\\", 4) == 0;
    // Windows needs the prefix for COM10 and above, and it works for lower ports too.
    if (std::snprintf(path, sizeof path, "%s%s", device_path ? "" : "\\\\.\\", name) >= static_cast<int>(sizeof path)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE port = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) return port;
    if (!Configure(port, baud)) {
        // Saved because CloseHandle may overwrite the error that the caller is to read.
        const DWORD error = GetLastError();
        CloseHandle(port);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return port;
}

bool SerialPortPresent(HANDLE port) {
    DWORD errors = 0;
    COMSTAT status;
    return ClearCommError(port, &errors, &status) != FALSE;
}

}  // namespace diy
