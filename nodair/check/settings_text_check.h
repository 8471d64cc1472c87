// Checks that the do-it-yourself headset library's settings file beside the
// headset library, when there is one, is plain 8-bit text as the library
// reads it (not UTF-16, which editors offer as "Unicode").
#ifndef NODAIR_CHECK_SETTINGS_TEXT_CHECK_H
#define NODAIR_CHECK_SETTINGS_TEXT_CHECK_H

#include <string>

#include "check_report.h"

// library: the headset library's file. Reports a line only for a file in
// another encoding (CHECK_WARNING: the library would open no headset).
CheckOutcome CheckSettingsText(const std::wstring& library);

#endif
