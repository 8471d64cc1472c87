// What orvo_setup prints and writes: the estimates in words, the options
// for orvo_stream, and a settings file for the do-it-yourself headset.
#ifndef RIG_SETUP_OUTPUT_H
#define RIG_SETUP_OUTPUT_H

#include <string>

#include "caller_config.h"
#include "setup_estimate.h"

namespace rig {

// The settings that estimator reads (the caller's settings table says
// where each acts), the estimator's own first; every vector and matrix in
// the library's axes (after the signs). One per line as "name value" for
// orvo_stream ("--acc-scale 0.97"), or for the settings file a "; " comment
// of what it was measured from, then "name = value".
enum class SettingsStyle { command_line, settings_file };
std::string format_settings(const SetupResult& r, orvocall::Filter filter, SettingsStyle style);

// The estimates with their evidence, for people, then what each of the
// estimator's settings was measured from.
std::string format_report(const SetupResult& r, orvocall::Filter filter);

// Throws std::runtime_error naming the first of the estimator's settings
// the trackers would refuse (the caller's settings table decides), its
// value and why.
void check_settings(const SetupResult& r, orvocall::Filter filter);

// A whole settings file: a comment header naming the log (control bytes
// as \xNN) and the estimator, then the settings.
std::string format_settings_file(const SetupResult& r, orvocall::Filter filter, const std::string& log_name);

}  // namespace rig

#endif
