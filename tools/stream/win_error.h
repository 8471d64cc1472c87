// A Windows error code (GetLastError, WSAGetLastError) in the system's words.
#ifndef RIG_WIN_ERROR_H
#define RIG_WIN_ERROR_H

#include <string>

namespace rig {

std::string windows_error_text(unsigned long code);

}  // namespace rig

#endif
