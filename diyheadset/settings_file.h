// Finds and reads KestoDevice_DLL.ini in the folder of this library.
#ifndef DIYHEADSET_SETTINGS_FILE_H
#define DIYHEADSET_SETTINGS_FILE_H

#include <stddef.h>

#include "settings.h"

namespace diy {

// A missing file leaves the defaults. False with a message in `error` when
// the file cannot be read or holds a bad setting.
bool LoadSettingsFile(Settings& settings, char* error, size_t error_size);

}  // namespace diy

#endif
