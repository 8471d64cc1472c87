// What orvo_setup prints and writes: the estimates in words, the options
// for orvo_stream, and a settings file for the do-it-yourself headset.
#ifndef RIG_SETUP_OUTPUT_H
#define RIG_SETUP_OUTPUT_H

#include <string>

#include "setup_estimate.h"

namespace rig {

// The settings, every vector and matrix in the library's axes (after the
// signs), one per line as "name value" for orvo_stream
// ("--gyro-sensitivity 50") or "name = value" for the settings file.
enum class SettingsStyle { command_line, settings_file };
std::string format_settings(const SetupResult& r, SettingsStyle style);

// The estimates with their evidence, for people.
std::string format_report(const SetupResult& r);

// Throws std::runtime_error naming the first estimate the trackers would
// refuse (the caller's settings table decides), its value and why.
void check_settings(const SetupResult& r);

// A whole settings file: a comment header naming the log (control bytes
// as \xNN), then the settings.
std::string format_settings_file(const SetupResult& r, const std::string& log_name);

}  // namespace rig

#endif
